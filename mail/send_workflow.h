#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"
#include "mail/smtp_client.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

class LanguageTexts;

// Follows and steers a send that runs on the stack of an event handler (a button): the send
// waits for the server letting events run, cancel() ends that wait at once, and the signals
// tell how far it has gone. After a failure it keeps the message that could not go.
class SendControl : public QObject {
    Q_OBJECT
public:
    // `texts` gives the send's messages in the user's language; null keeps the French ones.
    explicit SendControl(const LanguageTexts* texts = nullptr)
        : m_texts(texts) {}

    void cancel() { emit cancelRequested(); }
    const LanguageTexts* texts() const { return m_texts; }

    // The whole message of the last send that failed after it was composed; empty otherwise.
    const QByteArray& unsentMessage() const { return m_unsentMessage; }
    void keepUnsentMessage(QByteArray message) { m_unsentMessage = std::move(message); }
    // Why the server's certificate was refused, when that ended the last send.
    const std::optional<CertificateProblem>& certificateProblem() const { return m_certificateProblem; }
    void keepCertificateProblem(std::optional<CertificateProblem> problem) {
        m_certificateProblem = std::move(problem);
    }

signals:
    void cancelRequested();
    // The message's bytes are on their way: `sent` of `total`.
    void progressed(qint64 sent, qint64 total);

private:
    const LanguageTexts* m_texts;
    QByteArray m_unsentMessage;
    std::optional<CertificateProblem> m_certificateProblem;
};

// The recipients of a text of one address per line (CR LF between lines): the lines that are
// not blank, in order. The first line is kept exactly as written, the others lose their
// leading and trailing spaces.
QStringList splitRecipients(const QString& text);

// The reason a capture name cannot name the attachment file, or an empty text.
QString captureNameError(const QString& name, const LanguageTexts* texts = nullptr);

// Opens a session with the server of `settings`, sends the draft and closes. The SMTP
// client's error text, empty when the server accepted the message; "L'envoi a été annulé."
// when `control` cancelled it first.
QString sendDraft(const MailSettings& settings, const MailDraft& draft, SendControl* control = nullptr);

// Writes the capture as a JPEG file named after the capture (with ".jpg") in a private
// temporary folder, attaches it to the draft and sends it; the folder and the file go on every
// path. Empty on success, else the text to show; nothing is sent when the capture name, the
// sender or a recipient is unsafe, when there are more than 255 recipients, or when the file
// cannot be written. `control` may end the send while it waits for the server, and keeps the
// message when the send fails.
QString sendCapture(const MailSettings& settings, MailDraft draft, const QImage& capture,
                    const QString& captureName, SendControl* control = nullptr);
