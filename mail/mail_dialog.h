#pragma once

#include "lang/key_table.h"
#include "mail/mail_draft.h"
#include "mail/mail_settings.h"
#include "mail/send_result.h"

#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace glanzer {

class CaptureSend;
class LanguageTexts;
class SecretRequest;
class SecretStore;

// The send dialog: a name for the capture, the recipient, the subject and the message.
// "Envoyer" sends the capture as a JPEG attachment and closes the dialog once the server has
// accepted the mail; a failure is shown, with the offer to save the message as a file, and the
// fields are kept for another try. While a send runs the fields are read-only, the cursor busy
// and a status line tells how far it has gone. "Annuler" closes the dialog, or, while a send
// runs or waits for the secret store, ends it at once (then says so and keeps the fields).
// With a login the password comes from the secret store, or, when the store fails, is asked
// for this send only. Every question and message opens without blocking and answers by
// signal. The dialog deletes itself when closed.
class MailDialog : public QWidget {
    Q_OBJECT
public:
    // `capture` gives the picture to send when "Envoyer" is pressed; `texts` must outlive the dialog.
    MailDialog(MailSettings settings, std::function<QImage()> capture, const LanguageTexts& texts,
               QWidget* parent = nullptr);
    ~MailDialog() override;

    // Where and as whom the dialog sends.
    const MailSettings& settings() const { return m_settings; }
    // Where and as whom the next send goes; a send in progress keeps its own.
    void setSettings(MailSettings settings);
    // Where the password of a login is read; without one it is asked at each send.
    void setSecretStore(SecretStore* secrets) { m_secrets = secrets; }
    // True while a send runs or waits for its password.
    bool isSending() const { return m_sending; }
    // Ends the send in progress at once, without a word to the user, and closes the dialog:
    // the program is on its way out.
    void abandonSend();

signals:
    // The user chose to trust this certificate for this server from now on.
    void certificateTrusted(const TrustedCertificate& certificate);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void applyTexts();
    void send();
    void sendWithPassword(const MailDraft& draft, const QString& password);
    // The store could not give the password: says why, then asks for it.
    void passwordNotRead(const MailDraft& draft, const QString& error);
    void askPassword(const MailDraft& draft);
    void onSendFinished(const SendResult& result);
    // Stops the send or the wait for its password, if any, without a word.
    void stopSending();
    void cancelSendOrClose();
    void setSending(bool sending);
    void showStatus(const QString& text);
    void showProgress(qint64 sent, qint64 total);
    void showSendError(const SendResult& result);
    void saveMessage(const QByteArray& message);
    void writeMessage(const QByteArray& message, const QString& path);
    // A message box that opens without blocking and goes once answered.
    QMessageBox* openBox(QMessageBox::Icon icon, const QString& text, const char* name);
    QString text(Lang::TextKey key) const;

    MailSettings m_settings;
    std::function<QImage()> m_capture;
    const LanguageTexts& m_texts;
    bool m_sending = false;
    CaptureSend* m_send = nullptr;
    SecretStore* m_secrets = nullptr;
    std::unique_ptr<SecretRequest> m_passwordRequest;
    QPointer<QWidget> m_question;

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
    QLabel* m_status = nullptr;
};

} // namespace glanzer
