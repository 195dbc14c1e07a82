#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"
#include "mail/send_result.h"

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

namespace glanzer {

class SmtpSession;

// The recipients of a text of one address per line (CR LF between lines): the lines that are
// not blank, in order. The first line is kept exactly as written, the others lose their
// leading and trailing spaces.
QStringList splitRecipients(const QString& text);

// Why a capture name cannot name the attachment file: CaptureNameMissing, CaptureNameUnsafe,
// or None.
SendFailure captureNameFailure(const QString& name);

// One send of a capture: the capture as a JPEG file named after it (with ".jpg") in a private
// temporary folder, the message composed with it as attachment, then the SMTP session. The
// folder goes as soon as the message is composed, on every path. Nothing goes out when the
// capture name, the sender or a recipient is unsafe, when there are more than 255 recipients,
// or when the file cannot be written. start() returns at once; finished() tells the outcome,
// once, from the event loop, with the very message that went (or would have).
class CaptureSend : public QObject {
    Q_OBJECT
public:
    CaptureSend(MailSettings settings, MailDraft draft, QImage capture, QString captureName,
                QObject* parent = nullptr);
    ~CaptureSend() override;

    void start();
    // Ends the send at once; it finishes as cancelled. Nothing once it has finished.
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    // The message's bytes are on their way: `sent` of `total`.
    void progressed(qint64 sent, qint64 total);
    void finished(const SendResult& result);

private:
    // The composed message, or the failure that kept it from being composed.
    SendResult compose();
    void finish(const SendResult& result);

    MailSettings m_settings;
    MailDraft m_draft;
    QImage m_capture;
    QString m_captureName;
    bool m_running = false;
    QPointer<SmtpSession> m_session;
};

} // namespace glanzer
