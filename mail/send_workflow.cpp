/*
 * Prepares and runs one send of a capture. splitRecipients and captureNameFailure check the
 * dialog's input. CaptureSend::compose writes the capture as a JPEG in a temporary folder and
 * composes the message around it, then start() hands that message to an SmtpSession. A failure
 * before the session and the session's own end both reach the owner through finish(), which emits
 * finished() at most once per start. m_running makes repeated or late calls to start(), cancel()
 * and finish() do nothing.
 */
#include "mail/send_workflow.h"

#include "mail/outgoing_message.h"
#include "mail/smtp_protocol.h"
#include "mail/smtp_session.h"
#include "output/save_format.h"

#include <QFileInfo>
#include <QHostInfo>
#include <QTemporaryDir>

#include <algorithm>

namespace glanzer {

namespace {

// Strips only spaces, not tabs or other whitespace: "  a  " gives "a", while a tab is kept.
QString trimmedSpaces(QStringView line) {
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end && line[begin] == u' ')
        ++begin;
    while (end > begin && line[end - 1] == u' ')
        --end;
    return line.sliced(begin, end - begin).toString();
}

// Server, port and login stay empty here; the callers fill in what the texts need.
SendResult failed(SendFailure failure, QString reason = {}, QString subject = {}) {
    SendResult result;
    result.failure = failure;
    result.reason = std::move(reason);
    result.subject = std::move(subject);
    return result;
}

} // namespace

// Splits only on CR LF, so a lone LF stays inside a line. The first line of the text is kept
// untrimmed even when the trimmed copy is what decides whether it is blank: " a\r\n\r\n b " gives
// " a" and "b". When the first line is blank it is dropped, and every kept line is then trimmed.
QStringList splitRecipients(const QString& text) {
    QStringList recipients;
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString trimmed = trimmedSpaces(lines[i]);
        if (!trimmed.isEmpty())
            recipients << (i == 0 ? lines[i] : trimmed);
    }
    return recipients;
}

// The name becomes both the attachment's file name and its name in the message, so backslash,
// slash, colon, double quote and control characters are refused. An empty name is told apart so
// the user can be asked for one.
SendFailure captureNameFailure(const QString& name) {
    if (name.isEmpty())
        return SendFailure::CaptureNameMissing;
    if (name.contains(u'\\') || name.contains(u'/') || name.contains(u':') || name.contains(u'"') ||
        Smtp::hasControlCharacter(name))
        return SendFailure::CaptureNameUnsafe;
    return SendFailure::None;
}

CaptureSend::CaptureSend(MailSettings settings, MailDraft draft, QImage capture, QString captureName,
                         QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_draft(std::move(draft))
    , m_capture(std::move(capture))
    , m_captureName(std::move(captureName)) {}

CaptureSend::~CaptureSend() = default;

// The checks run from the cheapest to the costliest, and no file is written until the sender, the
// name, the recipient count and the addresses have passed.
SendResult CaptureSend::compose() {
    if (m_settings.senderAddress.trimmed().isEmpty())
        return failed(SendFailure::NoSenderAddress);
    // Everything that would make a bad command or header is refused before anything is written.
    if (const SendFailure failure = captureNameFailure(m_captureName); failure != SendFailure::None)
        return failed(failure);
    // Refused only above 255; exactly 255 recipients pass.
    if (m_draft.recipients.size() > maxRecipients)
        return failed(SendFailure::TooManyRecipients);
    if (const SendFailure failure = Smtp::unsafeAddress(m_settings.senderAddress, m_draft.recipients);
        failure != SendFailure::None)
        return failed(failure);

    // A folder of our own: the program's folder may be read-only or hold a file of that name.
    // The folder and the attachment in it go when this function returns, whatever happens.
    const QTemporaryDir folder;
    if (!folder.isValid())
        return failed(SendFailure::TemporaryFolder, folder.errorString());
    const QString name = m_captureName + QStringLiteral(".jpg");
    const QString path = folder.filePath(name);
    // writePicture returns a failure only when it could not save; its reason and the full path go
    // to the user.
    if (const std::optional<SaveFailure> failure = writePicture(m_capture, path, SaveFormat::Jpeg))
        return failed(SendFailure::AttachmentNotSaved, failure->reason, path);
    // A write that reported no failure is still checked on disk before the file is attached.
    const QFileInfo written(path);
    if (!written.exists())
        return failed(SendFailure::AttachmentMissing, QString(), path);

    // A copy: m_draft keeps the user's attachments without the temporary file.
    MailDraft draft = m_draft;
    draft.attachments.push_back(
        {path, name, qint32(std::min<qint64>(written.size(), INT32_MAX)), QByteArrayLiteral("image/jpeg")});
    const ComposedMessage composed = outgoingMessage(
        m_settings.senderAddress, draft, QDateTime::currentDateTime(), QHostInfo::localHostName());
    // A message cut short at an attachment it could not read does not go.
    if (!composed.smtpError.isEmpty())
        return failed(SendFailure::AttachmentUnread, composed.smtpError);
    SendResult result;
    result.message = composed.text;
    return result;
}

void CaptureSend::start() {
    // A second start while running, or once a session exists, does nothing. After a compose
    // failure has been told, m_session is still null, so start() can run again.
    if (m_running || m_session)
        return;
    m_running = true;
    SendResult composed = compose();
    // The picture is no longer needed once compose() has written it or refused it, so its memory
    // is released before the session runs.
    m_capture = QImage();
    if (!composed.succeeded()) {
        // A compose failure carries no server details of its own; they are added for the texts
        // that name them.
        composed.server = m_settings.smtpServer;
        composed.port = m_settings.port;
        composed.login = m_settings.login;
        // Told from the event loop, never from inside start().
        QMetaObject::invokeMethod(
            this, [this, composed] { finish(composed); }, Qt::QueuedConnection);
        return;
    }
    // The session is a child of this object and is deleted with it; m_session, a QPointer, turns
    // null if the session is deleted first.
    m_session = new SmtpSession(m_settings, m_draft.recipients, composed.message, this);
    // Once the session has been built from the settings, this object's copy of the password is
    // cleared.
    m_settings.password.clear();
    connect(m_session, &SmtpSession::progressed, this, &CaptureSend::progressed);
    // The session's end goes through finish(), so m_running drops before the result is passed on.
    connect(m_session, &SmtpSession::finished, this, &CaptureSend::finish);
    m_session->start();
}

void CaptureSend::cancel() {
    // Before start() or after finish(), a cancel does nothing.
    if (!m_running)
        return;
    if (m_session) {
        // With a session, the run ends only when the session reports through finished, connected
        // in start().
        m_session->cancel();
        return;
    }
    // Reached only between a compose failure and its queued report. The run ends here as
    // cancelled, and the queued report later finds m_running false and is dropped.
    SendResult result = failed(SendFailure::Cancelled);
    result.server = m_settings.smtpServer;
    finish(result);
}

void CaptureSend::finish(const SendResult& result) {
    // Any later report, such as a queued compose failure after a cancel, is dropped here.
    if (!m_running)
        return;
    m_running = false;
    emit finished(result);
}

} // namespace glanzer
