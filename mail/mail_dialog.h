#pragma once

#include "mail/mail_settings.h"
#include "mail/send_workflow.h"

#include <QImage>
#include <QWidget>

#include <functional>

class LanguageTexts;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The send dialog: a name for the capture, the recipient, the subject and the message.
// "Envoyer" sends the capture as a JPEG attachment and closes the dialog once the server has
// accepted the mail; a failure is shown and the fields are kept for another try. "Annuler"
// closes the dialog, or, while a send runs, ends that send at once (then says so and keeps
// the fields). The dialog deletes itself when closed.
class MailDialog : public QWidget {
    Q_OBJECT
public:
    // `capture` gives the picture to send when "Envoyer" is pressed; `texts` must outlive the dialog.
    MailDialog(MailSettings settings, std::function<QImage()> capture, const LanguageTexts& texts,
               QWidget* parent = nullptr);

    // Where and as whom the dialog sends.
    const MailSettings& settings() const { return m_settings; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyTexts();
    void send();
    void cancelSendOrClose();
    void setSending(bool sending);
    void showSendError(const QString& text);
    void showSendCancelled(const QString& text);

    MailSettings m_settings;
    std::function<QImage()> m_capture;
    const LanguageTexts& m_texts;
    bool m_sending = false;
    bool m_cancelRequested = false;
    SendCanceller m_canceller;

    QFrame* m_fields = nullptr;
    QLabel* m_captureNameLabel = nullptr;
    QLabel* m_recipientsLabel = nullptr;
    QLabel* m_subjectLabel = nullptr;
    QLineEdit* m_captureName = nullptr;
    QLineEdit* m_recipients = nullptr;
    QLineEdit* m_subject = nullptr;
    QPlainTextEdit* m_body = nullptr;
    QPushButton* m_sendButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};
