#include "mail/smtp_client.h"

#include "lang/windows1252.h"
#include "mail/large_buffer.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QTimer>

#include <algorithm>

namespace {

// The socket keeps at most this much unread: a server cannot fill memory faster than the
// replies are read.
constexpr qint64 readBufferSize = 64 * 1024;
// The slowest a message may go before the session's deadline ends its send.
constexpr qint64 slowestBytesPerSecond = 64 * 1024;

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// Windows Sockets numbers, by which the error texts are chosen.
constexpr int timedOut = 10060;     // WSAETIMEDOUT
constexpr int hostNotFound = 11001; // WSAHOST_NOT_FOUND

int winsockNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::SocketTimeoutError:
        return timedOut;
    case QAbstractSocket::ConnectionRefusedError:
        return 10061; // WSAECONNREFUSED
    case QAbstractSocket::RemoteHostClosedError:
        return 10054; // WSAECONNRESET
    case QAbstractSocket::HostNotFoundError:
        return hostNotFound;
    case QAbstractSocket::NetworkError:
        return 10050; // WSAENETDOWN
    default:
        return 10000 + int(error);
    }
}

} // namespace

namespace Smtp {

bool hasControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

QString unsafeAddressError(const QString& sender, const QStringList& recipients) {
    if (hasControlCharacter(sender))
        return QStringLiteral("L'adresse de l'expéditeur contient un retour à la ligne ou un caractère de "
                              "contrôle : le mail n'a pas été envoyé.");
    if (std::any_of(recipients.begin(), recipients.end(),
                    [](const QString& r) { return hasControlCharacter(r); }))
        return QStringLiteral(
            "Une adresse de destinataire contient un caractère de contrôle : le mail n'a pas "
            "été envoyé.");
    return {};
}

QByteArray dotStuffed(const QByteArray& message) {
    // Base64 never holds a dot: most messages go out as they are, without a copy.
    if (!message.startsWith('.') && !message.contains("\n."))
        return message;
    QByteArray out;
    reserveLarge(out, message.size() + message.count("\n.") + 1);
    qsizetype lineStart = 0;
    while (lineStart < message.size()) {
        if (message[lineStart] == '.')
            out += '.';
        const qsizetype lf = message.indexOf('\n', lineStart);
        const qsizetype next = lf < 0 ? message.size() : lf + 1;
        out += QByteArrayView(message).sliced(lineStart, next - lineStart);
        lineStart = next;
    }
    return out;
}

} // namespace Smtp

SmtpClient::SmtpClient(MailSettings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings)) {
    m_socket.setReadBufferSize(readBufferSize);
    connect(&m_socket, &QIODevice::readyRead, this, &SmtpClient::onReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(&m_socket, &QIODevice::bytesWritten, this, [this] { m_activity = true; });
}

void SmtpClient::setState(State state) {
    m_state = state;
}

void SmtpClient::fail(QString text) {
    m_error = std::move(text);
    setState(State::Failed);
}

void SmtpClient::waitUntil(State goal) {
    // Silence is the one failure the socket never reports: it ends the wait as a timed-out
    // connection would. So does a server that answers, but too slowly to end the send in time.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(m_settings.idleTimeout);
    connect(&idle, &QTimer::timeout, this, [this] { handleSocketError(timedOut, QString()); });
    idle.start();
    QTimer whole;
    whole.setSingleShot(true);
    whole.setInterval(std::chrono::milliseconds(std::max<qint64>(0, m_deadline.remainingTime())));
    connect(&whole, &QTimer::timeout, this, [this] { handleSocketError(timedOut, QString()); });
    whole.start();
    while (m_state != goal && m_state != State::Failed) {
        m_activity = false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_activity)
            idle.start();
    }
}

bool SmtpClient::open() {
    if (m_settings.smtpServer.trimmed().isEmpty()) {
        fail(QStringLiteral("La connexion avec le serveur SMTP a été interrompue :") +
             quoted(m_settings.smtpServer) + u'.');
        return false;
    }
    setState(State::AwaitingGreeting);
    m_deadline.setRemainingTime(m_settings.sendTimeout);
    m_socket.connectToHost(m_settings.smtpServer, m_settings.port);
    waitUntil(State::Greeted);
    if (m_state == State::Greeted)
        return true;
    // Nothing more is read on a session that could not open: the server may not keep sending.
    m_socket.abort();
    return false;
}

bool SmtpClient::send(const MailDraft& draft) {
    m_draft = draft;
    m_nextRecipient = 0;
    if (const QString error = Smtp::unsafeAddressError(m_settings.senderAddress, m_draft.recipients);
        !error.isEmpty()) {
        fail(error);
        return false;
    }
    m_deadline += expectedMessageSize(m_draft.body, m_draft.attachments) * 1000 / slowestBytesPerSecond;
    // The state goes first: the reply may arrive with the next events.
    setState(State::MailFromSent);
    if (m_socket.write("MAIL FROM:<" + Windows1252::encode(m_settings.senderAddress) + ">\r\n") < 0) {
        fail(QStringLiteral("Erreur Winsock inattendue."));
        return false;
    }
    waitUntil(State::Accepted);
    return m_state == State::Accepted;
}

void SmtpClient::quit() {
    if (m_socket.state() == QAbstractSocket::ConnectedState) {
        m_socket.write("QUIT\r\n");
        // The connection goes with this client: QUIT leaves now, not at the next events.
        m_socket.flush();
    }
    QCoreApplication::processEvents();
    m_socket.close();
    QCoreApplication::processEvents();
}

void SmtpClient::cancel() {
    if (m_state == State::Idle || m_state == State::Accepted || m_state == State::Failed)
        return;
    fail(QStringLiteral("L'envoi a été annulé."));
    m_socket.abort();
}

bool SmtpClient::write(const QByteArray& bytes) {
    if (m_socket.write(bytes) >= 0)
        return true;
    fail(
        QStringLiteral("Erreur n°%1\r\n%2").arg(winsockNumber(m_socket.error())).arg(m_socket.errorString()));
    return false;
}

bool SmtpClient::sendCommand(const QByteArray& command, State next) {
    if (!write(command))
        return false;
    setState(next);
    return true;
}

void SmtpClient::handleReply(const QByteArray& code) {
    const QString codeText = QString::fromLatin1(code);
    const QString server = quoted(m_settings.smtpServer) + u'.';
    switch (m_state) {
    case State::AwaitingGreeting:
        if (code == "220")
            sendCommand("HELO " + Windows1252::encode(QHostInfo::localHostName()) + "\r\n", State::HeloSent);
        else
            fail(codeText + QStringLiteral("- Impossible de se connecter au serveur SMTP") + server);
        break;
    case State::HeloSent:
    case State::Greeted:
        if (code == "250")
            setState(State::Greeted);
        else
            fail(codeText + QStringLiteral("- Connexion refusée par le serveur SMTP") + server);
        break;
    case State::MailFromSent:
    case State::RcptToSent:
        if (code == "250" && m_nextRecipient < m_draft.recipients.size()) {
            const QString& recipient = m_draft.recipients[m_nextRecipient];
            if (sendCommand("RCPT TO:<" + Windows1252::encode(recipient) + ">\r\n", State::RcptToSent))
                ++m_nextRecipient;
        } else if (code == "250") {
            sendCommand("DATA\r\n", State::DataSent);
        } else if (m_state == State::MailFromSent) {
            fail(codeText + QStringLiteral("- Votre adresse mail n'est pas reconnu par le serveur SMTP ") +
                 server);
        } else {
            fail(codeText + QStringLiteral("- Adresse mail de  ") +
                 quoted(m_draft.recipients[m_nextRecipient - 1]) +
                 QStringLiteral(" non reconnu par le serveur SMTP ") + server);
        }
        break;
    case State::DataSent:
        if (code == "354")
            transmitMessage();
        else
            fail(codeText + QStringLiteral("- Erreur lors de l'envoi de l'en-tête du mail."));
        break;
    case State::MessageSent:
        if (code == "250")
            setState(State::Accepted);
        else
            fail(codeText + QStringLiteral("- Erreur lors de l'envoie du contenu du mail."));
        break;
    case State::Idle:
    case State::Accepted:
    case State::Failed:
        break;
    }
}

void SmtpClient::transmitMessage() {
    const ComposedMessage composed = ComposeMessage(m_draft.body, m_draft.attachments);
    // Each piece ends with CR LF, so each starts a line: each can be made transparent alone.
    const bool sent = write(Smtp::dotStuffed(Composition::fromLine(m_settings.senderAddress))) &&
                      write(Smtp::dotStuffed(Composition::toHeader(m_draft.recipients))) &&
                      write(Smtp::dotStuffed(Composition::subjectLine(m_draft.subject))) &&
                      write(Smtp::dotStuffed(composed.text)) && write("\r\n.\r\n");
    if (!sent)
        return;
    setState(State::MessageSent);
    // A missing attachment still lets the shortened message go: the send counts as failed.
    if (!composed.smtpError.isEmpty())
        fail(composed.smtpError);
}

void SmtpClient::handleSocketError(int winsockNumber, const QString& description) {
    switch (winsockNumber) {
    case timedOut:
        fail(QStringLiteral(
            "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet."));
        break;
    case hostNotFound:
        fail(QStringLiteral("Impossible de se connecter au serveur SMTP") + quoted(m_settings.smtpServer) +
             u'.');
        break;
    default:
        fail(description);
        break;
    }
    m_socket.abort();
}

void SmtpClient::onReadyRead() {
    m_activity = true;
    m_reader.feed(m_socket.readAll());
    while (const auto reply = m_reader.next())
        handleReply(reply->code);
    if (m_reader.overflowed() && m_state != State::Failed) {
        fail(QStringLiteral("Le serveur SMTP ") + quoted(m_settings.smtpServer) +
             QStringLiteral(" a envoyé une réponse trop longue : la connexion a été fermée."));
        m_socket.abort();
    }
}

void SmtpClient::onSocketError(QAbstractSocket::SocketError error) {
    // Only the first failure of an exchange is told; what follows it is its consequence.
    if (m_state == State::Failed)
        return;
    // The two failures a user meets most, told in the program's language.
    QString description = m_socket.errorString();
    if (error == QAbstractSocket::RemoteHostClosedError)
        description = QStringLiteral("La connexion avec le serveur SMTP a été interrompue.");
    else if (error == QAbstractSocket::ConnectionRefusedError)
        description =
            QStringLiteral("Connexion refusée par le serveur ") + quoted(m_settings.smtpServer) + u'.';
    handleSocketError(winsockNumber(error), description);
}
