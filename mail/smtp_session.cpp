#include "mail/smtp_session.h"

#include <QCryptographicHash>
#include <QHostInfo>
#include <QSslCertificate>

#include <algorithm>

namespace glanzer {

namespace {

// The socket keeps at most this much unread: a server cannot fill memory faster than the
// replies are read.
constexpr qint64 readBufferSize = 64 * 1024;
// The line that ends a message's data.
const QByteArray endOfData = QByteArrayLiteral("\r\n.\r\n");
// The message goes to the socket in pieces of this size.
constexpr qint64 messageChunk = 256 * 1024;
// The slowest a message may go before the session's deadline ends its send.
constexpr qint64 slowestBytesPerSecond = 64 * 1024;

// The name and the value of a certificate's distinguished name, as one line.
QString distinguishedName(const QSslCertificate& certificate, bool issuer) {
    QStringList parts;
    const QList<QByteArray> attributes =
        issuer ? certificate.issuerInfoAttributes() : certificate.subjectInfoAttributes();
    for (const QByteArray& attribute : attributes) {
        const QStringList values =
            issuer ? certificate.issuerInfo(attribute) : certificate.subjectInfo(attribute);
        parts << QString::fromLatin1(attribute) + u'=' + values.join(u',');
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

SmtpSession::SmtpSession(MailSettings settings, QStringList recipients, QByteArray message, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_protocol(m_settings, std::move(recipients), QHostInfo::localHostName()) {
    m_result.server = m_settings.smtpServer;
    m_result.port = m_settings.port;
    m_result.login = m_settings.login;
    m_result.message = std::move(message);
    m_socket.setReadBufferSize(readBufferSize);
    m_socket.setPeerVerifyName(m_settings.smtpServer);
    connect(&m_socket, &QAbstractSocket::connected, this, [this] { m_result.connected = true; });
    connect(&m_socket, &QIODevice::readyRead, this, &SmtpSession::onReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &SmtpSession::onSocketError);
    connect(&m_socket, &QIODevice::bytesWritten, this, &SmtpSession::onBytesWritten);
    // The handshake's traffic counts as activity: a handshake that stalls meets the idle timeout.
    connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, &SmtpSession::onActivity);
    connect(&m_socket, &QSslSocket::encrypted, this, &SmtpSession::onEncrypted);
    connect(&m_socket, &QSslSocket::sslErrors, this, &SmtpSession::onSslErrors);
    connect(&m_socket, &QAbstractSocket::disconnected, this, [this] {
        if (m_closing.isActive())
            report();
    });

    // Silence is the one failure the socket never reports: it ends the session as a timed-out
    // connection would. So does a server that answers, but too slowly to end the send in time.
    m_idle.setSingleShot(true);
    m_idle.setInterval(m_settings.idleTimeout);
    connect(&m_idle, &QTimer::timeout, this, [this] { fail(SendFailure::TimedOut); });
    m_whole.setSingleShot(true);
    connect(&m_whole, &QTimer::timeout, this, [this] { fail(SendFailure::TimedOut); });
    // A server that does not close after QUIT is left: the outcome is known.
    m_closing.setSingleShot(true);
    m_closing.setInterval(m_settings.idleTimeout);
    connect(&m_closing, &QTimer::timeout, this, [this] {
        m_socket.abort();
        report();
    });
}

void SmtpSession::start() {
    if (m_running || m_ended)
        return;
    m_running = true;
    if (m_settings.smtpServer.trimmed().isEmpty()) {
        fail(SendFailure::NoServerName);
        return;
    }
    m_whole.setInterval(std::chrono::milliseconds(m_settings.sendTimeout).count() +
                        m_result.message.size() * 1000 / slowestBytesPerSecond);
    m_whole.start();
    m_idle.start();
    if (m_settings.security == MailSecurity::ImplicitTls)
        m_socket.connectToHostEncrypted(m_settings.smtpServer, m_settings.port);
    else
        m_socket.connectToHost(m_settings.smtpServer, m_settings.port);
}

void SmtpSession::cancel() {
    if (m_running)
        fail(SendFailure::Cancelled);
}

void SmtpSession::report() {
    if (!m_running)
        return;
    m_running = false;
    m_closing.stop();
    emit finished(m_result);
}

void SmtpSession::end(SendFailure failure, bool quit) {
    if (m_ended)
        return;
    m_ended = true;
    m_result.failure = failure;
    m_idle.stop();
    m_whole.stop();
    m_transmitting = false;
    m_wire.clear();
    if (quit && m_socket.state() == QAbstractSocket::ConnectedState && m_socket.write("QUIT\r\n") >= 0) {
        m_closing.start();
        m_socket.disconnectFromHost();
        if (m_socket.state() == QAbstractSocket::UnconnectedState)
            report();
        return;
    }
    m_socket.abort();
    // Told from the event loop, never from inside the call that ended the session.
    QMetaObject::invokeMethod(this, &SmtpSession::report, Qt::QueuedConnection);
}

void SmtpSession::fail(SendFailure failure, QString reason) {
    if (m_ended)
        return;
    m_result.reason = std::move(reason);
    end(failure, false);
}

bool SmtpSession::write(const QByteArray& bytes) {
    if (m_socket.write(bytes) >= 0)
        return true;
    fail(SendFailure::NetworkError, m_socket.errorString());
    return false;
}

void SmtpSession::follow(const Smtp::Step& step) {
    using Action = Smtp::Step::Action;
    switch (step.action) {
    case Action::Write:
        write(step.line);
        break;
    case Action::StartTls:
        // Nothing read before TLS is trusted after it (RFC 3207 §4.2): bytes behind the 220 end
        // the session, and the replies over TLS are read from a reader of their own.
        if (m_reader.holdsBytes() || m_socket.bytesAvailable() > 0) {
            follow(m_protocol.onBytesInClearAfterStartTls());
            break;
        }
        m_reader = ReplyReader();
        m_socket.startClientEncryption();
        break;
    case Action::SendMessage:
        // Shared with the composed message, not copied, when no line starts with a dot.
        m_wire = Smtp::dotStuffed(m_result.message);
        m_handedOver = 0;
        m_transmitting = true;
        emit progressed(0, m_wire.size() + endOfData.size());
        writeMoreOfTheMessage();
        break;
    case Action::Finish:
        m_result.code = step.code;
        m_result.reply = step.reply;
        m_result.subject = step.subject;
        m_result.reason = step.reason;
        end(step.failure, step.quit);
        break;
    case Action::Ignore:
        break;
    }
}

void SmtpSession::writeMoreOfTheMessage() {
    // The socket gets a piece at a time: what it has taken tells how far the send has gone,
    // and the message is not copied once more into its buffer.
    const qint64 total = m_wire.size() + endOfData.size();
    while (m_transmitting && m_handedOver < total && m_socket.bytesToWrite() < messageChunk) {
        if (m_handedOver == m_wire.size()) {
            if (write(endOfData))
                m_handedOver = total;
            return;
        }
        const qint64 size = std::min(messageChunk, m_wire.size() - m_handedOver);
        if (!write(QByteArray::fromRawData(m_wire.constData() + m_handedOver, size)))
            return;
        m_handedOver += size;
    }
}

void SmtpSession::onActivity() {
    if (!m_ended)
        m_idle.start();
}

void SmtpSession::onReadyRead() {
    onActivity();
    m_reader.feed(m_socket.readAll());
    while (!m_ended) {
        const auto reply = m_reader.next();
        if (!reply)
            break;
        follow(m_protocol.onReply(*reply));
    }
    if (m_reader.overflowed())
        fail(SendFailure::ReplyTooLong);
}

void SmtpSession::onBytesWritten() {
    onActivity();
    if (!m_transmitting)
        return;
    writeMoreOfTheMessage();
    if (m_transmitting)
        emit progressed(m_handedOver - m_socket.bytesToWrite(), m_wire.size() + endOfData.size());
}

void SmtpSession::onEncrypted() {
    onActivity();
    if (!m_ended)
        follow(m_protocol.onEncrypted());
}

void SmtpSession::onSslErrors(const QList<QSslError>& errors) {
    const QSslCertificate certificate = m_socket.peerCertificate();
    const QByteArray sha256 = certificate.digest(QCryptographicHash::Sha256);
    const std::optional<TrustedCertificate>& trusted = m_settings.trustedCertificate;
    if (!certificate.isNull() && trusted &&
        trusted->server.compare(m_settings.smtpServer, Qt::CaseInsensitive) == 0 &&
        trusted->sha256 == sha256) {
        m_socket.ignoreSslErrors(errors);
        return;
    }
    if (m_ended)
        return;
    QStringList reasons;
    for (const QSslError& e : errors)
        reasons << e.errorString();
    m_result.certificate = CertificateProblem{m_settings.smtpServer, reasons.join(QStringLiteral("\r\n")),
                                              distinguishedName(certificate, false),
                                              distinguishedName(certificate, true), sha256};
    fail(SendFailure::CertificateRefused);
}

void SmtpSession::onSocketError(QAbstractSocket::SocketError error) {
    // Only the first failure is told; what follows it is its consequence. Once the server has
    // taken the message, a connection it closes loses nothing.
    if (m_ended)
        return;
    switch (error) {
    case QAbstractSocket::RemoteHostClosedError:
        fail(SendFailure::ConnectionClosed);
        break;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
        fail(SendFailure::SecureConnectionFailed, m_socket.errorString());
        break;
    case QAbstractSocket::ConnectionRefusedError:
        fail(SendFailure::ConnectionRefused);
        break;
    case QAbstractSocket::HostNotFoundError:
        fail(SendFailure::HostNotFound);
        break;
    case QAbstractSocket::SocketTimeoutError:
        fail(SendFailure::TimedOut);
        break;
    default:
        fail(SendFailure::NetworkError, m_socket.errorString());
        break;
    }
}

} // namespace glanzer
