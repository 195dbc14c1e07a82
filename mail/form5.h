#pragma once

#include "mail/mail_host.h"

#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The send dialog: a name for the capture, the recipient, the subject and the message.
// "Envoyer" sends the capture as a JPEG attachment and closes the dialog once the server has
// accepted the mail; a failure is shown and the fields are kept for another try.
class Form5 : public QWidget {
    Q_OBJECT
public:
    explicit Form5(MailHost host, QWidget* parent = nullptr);

    // Applies the current language's texts to the dialog.
    void langage();

    // "Envoyer" and "Annuler".
    void Command1_Click();
    void Command2_Click();

    // True while a send is under way.
    bool sending() const { return m_sending; }

    QFrame* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Text1 = nullptr;
    QLineEdit* txtDestinataire = nullptr;
    QLineEdit* txtObjet = nullptr;
    QPlainTextEdit* txtBody = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showMessage(const QString& text);

    MailHost m_host;
    bool m_sending = false;
};
