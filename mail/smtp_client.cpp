/*
 * Runs an SMTP exchange over a QSslSocket while nested event processing drives it, so each call
 * blocks its caller until the exchange reaches its goal. open() connects and waits until the
 * session is greeted: HELO, or EHLO with STARTTLS and a login as the settings ask. send() then
 * issues MAIL FROM, one RCPT TO per recipient and DATA, streams the dot-stuffed message and waits
 * until it is accepted; quit() ends the connection. handleReply is a state machine on m_state, fed
 * whole replies by ReplyReader. Every failure goes through fail(), whose Failed state ends every
 * wait.
 */
#include "mail/smtp_client.h"

#include "lang/windows1252.h"
#include "mail/large_buffer.h"
#include "mail/mail_texts.h"
#include "mail/outgoing_message.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QHostInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTimer>

#include <algorithm>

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

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

// Windows Sockets numbers, by which the error texts are chosen.
constexpr int timedOut = 10060;     // WSAETIMEDOUT
constexpr int hostNotFound = 11001; // WSAHOST_NOT_FOUND

// Maps Qt's socket errors to the numbers handleSocketError switches on; only timedOut and
// hostNotFound get texts of their own there. An unlisted error gives 10000 plus Qt's value, so an
// error of value 3 gives 10003.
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

// The name and the value of a certificate's distinguished name, as one line.
QString distinguishedName(const QSslCertificate& certificate, bool issuer) {
    // Each attribute appears once with its values joined by commas, and the attributes are joined
    // by ", ", giving a line such as "CN=a, O=b".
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

// A fingerprint as colon-separated hexadecimal pairs, as certificate viewers show it.
QString fingerprintText(const QByteArray& sha256) {
    return QString::fromLatin1(sha256.toHex(':').toUpper());
}

} // namespace

namespace Smtp {

// Each line loses its three-digit code and its separator (the first four bytes) before its first
// word is compared. "250-AUTH login plain" gives LOGIN and PLAIN, upper-cased. Lines shorter than
// four bytes, such as a bare code, are skipped.
QStringList offeredAuthMechanisms(const QByteArray& ehloReply) {
    QStringList mechanisms;
    for (const QByteArray& rawLine : ehloReply.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.size() < 4)
            continue;
        const QList<QByteArray> words = line.mid(4).simplified().split(' ');
        if (words.front().toUpper() != "AUTH")
            continue;
        for (qsizetype i = 1; i < words.size(); ++i)
            mechanisms << QString::fromLatin1(words[i].toUpper());
    }
    return mechanisms;
}

// Only the first word after the code is compared, upper-cased, so `name` must be given in
// capitals: "250-starttls" and "250 STARTTLS x" both match "STARTTLS".
bool offersExtension(const QByteArray& ehloReply, QByteArrayView name) {
    for (const QByteArray& rawLine : ehloReply.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.size() >= 4 && line.mid(4).simplified().split(' ').front().toUpper() == name)
            return true;
    }
    return false;
}

QByteArray plainCredentials(const QString& login, const QString& password) {
    // SASL PLAIN with an empty authorization identity: NUL, login, NUL, password, in base64. Login
    // "a" and password "b" encode the bytes 00 61 00 62 as "AGEAYg==".
    return ('\0' + login.toUtf8() + '\0' + password.toUtf8()).toBase64();
}

// C0 controls and DEL; among them CR and LF, which would end a command or header line early.
bool hasControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

// An empty string means both the sender and the recipients may go; otherwise the text says which
// side holds the control character, and the sender is checked first.
QString unsafeAddressError(const QString& sender, const QStringList& recipients, const LanguageTexts* texts) {
    if (hasControlCharacter(sender))
        return mailText(
            texts, "F208",
            QStringLiteral("L'adresse de l'expéditeur contient un retour à la ligne ou un caractère de "
                           "contrôle : le mail n'a pas été envoyé."));
    if (std::any_of(recipients.begin(), recipients.end(),
                    [](const QString& r) { return hasControlCharacter(r); }))
        return mailText(texts, "F209",
                        QStringLiteral("Une adresse de destinataire contient un caractère de contrôle : le "
                                       "mail n'a pas été envoyé."));
    return {};
}

// Doubles the dot that starts any line, so the server cannot read a line of the message as the end
// of the data: ".a\r\n.b" becomes "..a\r\n..b". The reserve counts one byte per "\n." and one for
// a leading dot.
QByteArray dotStuffed(const QByteArray& message) {
    // Base64 never holds a dot: most messages go out as they are, without a copy.
    if (!message.startsWith('.') && !message.contains("\n."))
        return message;
    QByteArray out;
    reserveLarge(out, message.size() + message.count("\n.") + 1);
    qsizetype lineStart = 0;
    // Each line is cut just after its LF, so the next line's first byte is the one checked for a
    // dot.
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

// The read buffer bounds what the socket buffers unread. The peer verify name makes the
// certificate be checked against the server name exactly as configured.
SmtpClient::SmtpClient(MailSettings settings, const LanguageTexts* texts, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_texts(texts) {
    m_socket.setReadBufferSize(readBufferSize);
    m_socket.setPeerVerifyName(m_settings.smtpServer);
    connect(&m_socket, &QIODevice::readyRead, this, &SmtpClient::onReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &SmtpClient::onSocketError);
    connect(&m_socket, &QIODevice::bytesWritten, this, &SmtpClient::onBytesWritten);
    // The handshake's traffic counts as activity: a handshake that stalls meets the idle timeout.
    connect(&m_socket, &QSslSocket::encryptedBytesWritten, this, [this] { m_activity = true; });
    connect(&m_socket, &QSslSocket::encrypted, this, &SmtpClient::onEncrypted);
    connect(&m_socket, &QSslSocket::sslErrors, this, &SmtpClient::onSslErrors);
}

QString SmtpClient::text(const char* key, const QString& french) const {
    return mailText(m_texts, key, french);
}

QString SmtpClient::cannotConnect() const {
    return text("F167", QStringLiteral("Impossible de se connecter au serveur SMTP"));
}

void SmtpClient::setState(State state) {
    m_state = state;
}

// A later fail() replaces the text, so callers that must keep the first cause check for Failed
// before calling it.
void SmtpClient::fail(QString text) {
    m_error = std::move(text);
    setState(State::Failed);
}

// Blocks in a nested event loop until the state reaches `goal` or Failed. Both timers end the wait
// through handleSocketError, which fails and aborts. The idle timer starts over after any round of
// events that showed traffic.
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
    // The whole-send timer gets what is left of m_deadline, never less than zero, so a deadline
    // already past fires at once. Each wait starts its own timer from what remains.
    whole.setInterval(std::chrono::milliseconds(std::max<qint64>(0, m_deadline.remainingTime())));
    connect(&whole, &QTimer::timeout, this, [this] { handleSocketError(timedOut, QString()); });
    whole.start();
    while (m_state != goal && m_state != State::Failed) {
        m_activity = false;
        // WaitForMoreEvents sleeps until something happens; a timer firing is an event too, so the
        // loop wakes even when the server is silent.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (m_activity)
            idle.start();
    }
}

bool SmtpClient::open() {
    // A blank server name fails before any connection is tried.
    if (m_settings.smtpServer.trimmed().isEmpty()) {
        fail(text("F164", QStringLiteral("La connexion avec le serveur SMTP a été interrompue :")) +
             quoted(m_settings.smtpServer) + u'.');
        return false;
    }
    setState(State::AwaitingGreeting);
    // The deadline starts here and covers the connection, greeting, TLS and login; send() later
    // extends it by the message's time.
    m_deadline.setRemainingTime(m_settings.sendTimeout);
    if (m_settings.security == MailSecurity::ImplicitTls) {
        // The connection is protected from its first byte, so no STARTTLS is asked for; the
        // greeting comes after the handshake, in AwaitingGreeting.
        m_tlsUp = true;
        m_socket.connectToHostEncrypted(m_settings.smtpServer, m_settings.port);
    } else {
        m_socket.connectToHost(m_settings.smtpServer, m_settings.port);
    }
    waitUntil(State::Greeted);
    if (m_state == State::Greeted)
        return true;
    // Nothing more is read on a session that could not open: the server may not keep sending.
    m_socket.abort();
    return false;
}

// Expects a successful open(). The recipients are checked before anything is written, and the
// counter starts at zero for this message.
bool SmtpClient::send(const MailDraft& draft) {
    m_draft = draft;
    m_nextRecipient = 0;
    if (const QString error = Smtp::unsafeAddressError(m_settings.senderAddress, m_draft.recipients, m_texts);
        !error.isEmpty()) {
        fail(error);
        return false;
    }
    // Adds the time the message takes at 64 KiB/s: a 655360-byte message adds 655360 * 1000 /
    // 65536 = 10000 ms.
    m_deadline += expectedMessageSize(m_draft.body, m_draft.attachments) * 1000 / slowestBytesPerSecond;
    // The state goes first: the reply may arrive with the next events.
    setState(State::MailFromSent);
    // Written directly rather than through write(), so a refused write gets its own text.
    if (m_socket.write("MAIL FROM:<" + Windows1252::encode(m_settings.senderAddress) + ">\r\n") < 0) {
        fail(text("F165", QStringLiteral("Erreur Winsock inattendue.")));
        return false;
    }
    // One wait covers the RCPT commands, DATA and the message, until the server accepts it or the
    // exchange fails.
    waitUntil(State::Accepted);
    return m_state == State::Accepted;
}

// QUIT is sent only on a live connection, and its reply is not waited for. Pending events are
// handled before and after close.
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
    // A cancel only ends an exchange in progress; Idle, Accepted and Failed are left as they are.
    if (m_state == State::Idle || m_state == State::Accepted || m_state == State::Failed)
        return;
    fail(text("F215", QStringLiteral("L'envoi a été annulé.")));
    // Because the state is already Failed, the socket error that the abort may raise is ignored by
    // onSocketError.
    m_socket.abort();
}

// A negative result means the socket refused the bytes; the text gives the Windows Sockets number
// and Qt's own description.
bool SmtpClient::write(const QByteArray& bytes) {
    if (m_socket.write(bytes) >= 0)
        return true;
    fail(text("F166", QStringLiteral("Erreur n°%1")).arg(winsockNumber(m_socket.error())) +
         QStringLiteral("\r\n") + m_socket.errorString());
    return false;
}

// The state moves only after a successful write; a failed write has already set Failed.
bool SmtpClient::sendCommand(const QByteArray& command, State next) {
    if (!write(command))
        return false;
    setState(next);
    return true;
}

QString SmtpClient::secureConnectionFailed(const QString& reason) const {
    return text("F205", QStringLiteral("La connexion sécurisée avec le serveur SMTP %1 a échoué :"))
               .arg(quoted(m_settings.smtpServer)) +
           QStringLiteral("\r\n") + reason;
}

void SmtpClient::sendEhlo() {
    sendCommand("EHLO " + Windows1252::encode(QHostInfo::localHostName()) + "\r\n", State::EhloSent);
}

// Called with a 250 reply to EHLO. Under STARTTLS, the first EHLO leads to STARTTLS; after the
// handshake, or with no STARTTLS, a login follows when one is set. PLAIN is chosen when both PLAIN
// and LOGIN are offered.
void SmtpClient::handleExtensions(const QByteArray& ehloReply) {
    const QString server = quoted(m_settings.smtpServer);
    if (m_settings.security == MailSecurity::StartTls && !m_tlsUp) {
        if (Smtp::offersExtension(ehloReply, "STARTTLS"))
            sendCommand("STARTTLS\r\n", State::StartTlsSent);
        else
            fail(text("F198",
                      QStringLiteral("Le serveur SMTP %1 ne propose pas STARTTLS : rien n'a été envoyé."))
                     .arg(server));
        return;
    }
    if (m_settings.login.isEmpty()) {
        setState(State::Greeted);
        return;
    }
    const QStringList mechanisms = Smtp::offeredAuthMechanisms(ehloReply);
    if (mechanisms.contains(QStringLiteral("PLAIN")))
        sendCommand("AUTH PLAIN " + Smtp::plainCredentials(m_settings.login, m_settings.password) + "\r\n",
                    State::AuthPlainSent);
    else if (mechanisms.contains(QStringLiteral("LOGIN")))
        sendCommand("AUTH LOGIN\r\n", State::AuthLoginSent);
    else
        fail(text("F202", QStringLiteral("Le serveur SMTP %1 ne propose aucune méthode de connexion que "
                                         "Glanzer connaisse (PLAIN, LOGIN) : le mot de passe n'a pas été "
                                         "envoyé."))
                 .arg(server));
}

// m_state names the command the reply answers. Each branch sends the next command and moves the
// state, reaches Greeted or Accepted, or fails.
void SmtpClient::handleReply(const ReplyReader::Reply& reply) {
    const QByteArray& code = reply.code;
    const QString codeText = QString::fromLatin1(code);
    const QString server = quoted(m_settings.smtpServer) + u'.';
    const auto loginRefused = [&] {
        if (code == "535")
            fail(text("F200",
                      QStringLiteral("Le serveur SMTP %1 a refusé l'identifiant %2 ou son mot de passe."))
                     .arg(quoted(m_settings.smtpServer), quoted(m_settings.login)));
        else
            fail(text("F201", QStringLiteral("%1- Le serveur SMTP %2 a refusé la connexion de %3."))
                     .arg(codeText, quoted(m_settings.smtpServer), quoted(m_settings.login)));
    };
    switch (m_state) {
    case State::AwaitingGreeting:
        // Only the greeting's 220 goes on; extendedSession() chooses EHLO when TLS or a login
        // needs the server's extensions.
        if (code != "220")
            fail(codeText + QStringLiteral("- ") + cannotConnect() + server);
        else if (m_settings.extendedSession())
            sendEhlo();
        else
            sendCommand("HELO " + Windows1252::encode(QHostInfo::localHostName()) + "\r\n", State::HeloSent);
        break;
    case State::EhloSent:
        if (code == "250")
            handleExtensions(reply.text);
        else
            fail(text("F197", QStringLiteral("%1- Le serveur SMTP %2 a refusé EHLO."))
                     .arg(codeText, quoted(m_settings.smtpServer)));
        break;
    case State::StartTlsSent:
        // The state moves to TlsHandshake before the handshake, so any reply that arrives in clear
        // before encryption is caught there.
        if (code == "220") {
            setState(State::TlsHandshake);
            m_socket.startClientEncryption();
        } else {
            fail(text("F199",
                      QStringLiteral("%1- Le serveur SMTP %2 a refusé STARTTLS : rien n'a été envoyé."))
                     .arg(codeText, quoted(m_settings.smtpServer)));
        }
        break;
    case State::AuthPlainSent:
    // The final answer of both login methods: 235 completes the session; any other code is told by
    // loginRefused, with 535 told apart.
    case State::AuthLoginPasswordSent:
        if (code == "235")
            setState(State::Greeted);
        else
            loginRefused();
        break;
    case State::AuthLoginSent:
        // AUTH LOGIN answers each prompt (334) with one base64 line: the login first, then the
        // password.
        if (code == "334")
            sendCommand(m_settings.login.toUtf8().toBase64() + "\r\n", State::AuthLoginUserSent);
        else
            loginRefused();
        break;
    case State::AuthLoginUserSent:
        if (code == "334")
            sendCommand(m_settings.password.toUtf8().toBase64() + "\r\n", State::AuthLoginPasswordSent);
        else
            loginRefused();
        break;
    case State::TlsHandshake:
        // Bytes in clear after "220" and before the handshake could be injected: not acted on.
        fail(secureConnectionFailed(QStringLiteral("STARTTLS")));
        m_socket.abort();
        break;
    case State::HeloSent:
    // A 250 in Greeted keeps Greeted; any other code fails the session.
    case State::Greeted:
        if (code == "250")
            setState(State::Greeted);
        else
            fail(codeText + QStringLiteral("- ") +
                 text("F168", QStringLiteral("Connexion refusée par le serveur SMTP")) + server);
        break;
    case State::MailFromSent:
    case State::RcptToSent:
        // m_nextRecipient counts the RCPT commands written. The 250 to MAIL FROM and to each RCPT
        // brings the next recipient, and the 250 after the last one brings DATA. With two
        // recipients: 250, RCPT 1, 250, RCPT 2, 250, DATA. With none, MAIL FROM's 250 goes
        // straight to DATA.
        if (code == "250" && m_nextRecipient < m_draft.recipients.size()) {
            const QString& recipient = m_draft.recipients[m_nextRecipient];
            if (sendCommand("RCPT TO:<" + Windows1252::encode(recipient) + ">\r\n", State::RcptToSent))
                ++m_nextRecipient;
        } else if (code == "250") {
            sendCommand("DATA\r\n", State::DataSent);
        } else if (m_state == State::MailFromSent) {
            fail(codeText + QStringLiteral("- ") +
                 text("F169", QStringLiteral("Votre adresse mail n'est pas reconnu par le serveur SMTP ")) +
                 server);
        } else {
            // The counter moved on when the refused RCPT was written, so the refused recipient is
            // the one just before it.
            fail(codeText + QStringLiteral("- ") + text("F170", QStringLiteral("Adresse mail de  ")) +
                 quoted(m_draft.recipients[m_nextRecipient - 1]) +
                 text("F171", QStringLiteral(" non reconnu par le serveur SMTP ")) + server);
        }
        break;
    case State::DataSent:
        if (code == "354")
            transmitMessage();
        else
            fail(codeText + QStringLiteral("- ") +
                 text("F172", QStringLiteral("Erreur lors de l'envoi de l'en-tête du mail.")));
        break;
    case State::MessageSent:
        // Streaming stops and the message's memory is released before the code is judged, whatever
        // the code.
        m_transmitting = false;
        m_message.clear();
        if (code == "250")
            setState(State::Accepted);
        else
            fail(codeText + QStringLiteral("- ") +
                 text("F173", QStringLiteral("Erreur lors de l'envoie du contenu du mail.")));
        break;
    case State::Idle:
    case State::Accepted:
    case State::Failed:
        break;
    }
}

// The message is composed only now, after 354, so it carries the current date and a new
// Message-ID.
void SmtpClient::transmitMessage() {
    const ComposedMessage composed = outgoingMessage(
        m_settings.senderAddress, m_draft, QDateTime::currentDateTime(), QHostInfo::localHostName());
    // Shared with the composed text, not copied, when no line starts with a dot.
    m_message = Smtp::dotStuffed(composed.text);
    // A missing attachment still lets the shortened message go, whole, before the failure
    // ends the session: the send counts as failed.
    if (!composed.smtpError.isEmpty()) {
        if (write(m_message) && write(endOfData))
            fail(composed.smtpError);
        return;
    }
    m_messageHandedOver = 0;
    m_transmitting = true;
    // The total includes the end-of-data line, so progress reaches its end only once that line has
    // gone.
    emit messageProgress(0, m_message.size() + endOfData.size());
    // The state is set before writing, so a reply that arrives during the writes is read as the
    // answer to the message.
    setState(State::MessageSent);
    writeMoreOfTheMessage();
}

// Hands over pieces of up to 256 KiB while the socket holds less than 256 KiB unsent, so it never
// holds 512 KiB or more of the message. onBytesWritten calls it again as the socket drains.
void SmtpClient::writeMoreOfTheMessage() {
    // The socket gets a piece at a time: what it has taken tells how far the send has gone,
    // and the message is not copied once more into its buffer.
    const qint64 total = m_message.size() + endOfData.size();
    while (m_messageHandedOver < total && m_socket.bytesToWrite() < messageChunk) {
        // Once every byte of the message has been handed over, the end-of-data line follows, and
        // the counter jumps to total so no later call writes again.
        if (m_messageHandedOver == m_message.size()) {
            if (write(endOfData))
                m_messageHandedOver = total;
            return;
        }
        const qint64 size = std::min(messageChunk, m_message.size() - m_messageHandedOver);
        // fromRawData wraps the piece without a copy; the socket's write copies it into its own
        // buffer.
        if (!write(QByteArray::fromRawData(m_message.constData() + m_messageHandedOver, size)))
            return;
        m_messageHandedOver += size;
    }
}

// Both timeouts arrive here as timedOut. The abort ends the connection, and with it any wait.
void SmtpClient::handleSocketError(int winsockNumber, const QString& description) {
    switch (winsockNumber) {
    case timedOut:
        fail(text("F213", QStringLiteral("Impossible d'accéder au serveur SMTP.")) + QStringLiteral("\r\n") +
             text("F219", QStringLiteral("Vérifiez votre connexion réseau ou internet.")));
        break;
    case hostNotFound:
        fail(cannotConnect() + quoted(m_settings.smtpServer) + u'.');
        break;
    default:
        fail(description);
        break;
    }
    m_socket.abort();
}

// Every whole reply in one arrival is handled in order. A reply that follows a failure falls to
// the Failed case and is ignored.
void SmtpClient::onReadyRead() {
    m_activity = true;
    m_reader.feed(m_socket.readAll());
    while (const auto reply = m_reader.next())
        handleReply(*reply);
    // Overflow is checked after the loop; an earlier failure keeps its own text.
    if (m_reader.overflowed() && m_state != State::Failed) {
        fail(text("F174",
                  QStringLiteral("Le serveur SMTP %1 a envoyé une réponse trop longue : la connexion a "
                                 "été fermée."))
                 .arg(quoted(m_settings.smtpServer)));
        m_socket.abort();
    }
}

void SmtpClient::onBytesWritten() {
    m_activity = true;
    if (!m_transmitting)
        return;
    writeMoreOfTheMessage();
    // Bytes sent are those the socket has written out: the bytes handed over minus those still
    // queued.
    emit messageProgress(m_messageHandedOver - m_socket.bytesToWrite(), m_message.size() + endOfData.size());
}

void SmtpClient::onEncrypted() {
    m_activity = true;
    // With STARTTLS the session starts over on the protected connection (RFC 3207 §4.2); with
    // TLS from the first byte, the greeting comes now.
    if (m_state == State::TlsHandshake) {
        m_tlsUp = true;
        sendEhlo();
    }
}

void SmtpClient::onSslErrors(const QList<QSslError>& errors) {
    const QSslCertificate certificate = m_socket.peerCertificate();
    const QByteArray sha256 = certificate.digest(QCryptographicHash::Sha256);
    const std::optional<TrustedCertificate>& trusted = m_settings.trustedCertificate;
    // The errors are ignored only when both the server name (case-insensitive) and the SHA-256 of
    // this exact certificate match the one the user trusted.
    if (!certificate.isNull() && trusted &&
        trusted->server.compare(m_settings.smtpServer, Qt::CaseInsensitive) == 0 &&
        trusted->sha256 == sha256) {
        m_socket.ignoreSslErrors(errors);
        return;
    }
    // A failure already told, such as a cancel, stays the one reported.
    if (m_state == State::Failed)
        return;
    QStringList reasons;
    for (const QSslError& e : errors)
        reasons << e.errorString();
    // The certificate's details are kept in m_certificateProblem as well as in the text, with the
    // reasons on separate lines.
    m_certificateProblem = CertificateProblem{m_settings.smtpServer, reasons.join(QStringLiteral("\r\n")),
                                              distinguishedName(certificate, false),
                                              distinguishedName(certificate, true), sha256};
    // One entry of the language file per line: an entry cannot hold a line break.
    fail(text("F203", QStringLiteral("Le certificat du serveur SMTP %1 n'est pas reconnu :"))
             .arg(quoted(m_settings.smtpServer)) +
         QStringLiteral("\r\n") + m_certificateProblem->reason + QStringLiteral("\r\n\r\n") +
         text("F216", QStringLiteral("Sujet :")) + u' ' + m_certificateProblem->subject +
         QStringLiteral("\r\n") + text("F217", QStringLiteral("Émetteur :")) + u' ' +
         m_certificateProblem->issuer + QStringLiteral("\r\n") +
         text("F218", QStringLiteral("Empreinte SHA-256 :")) + u' ' + fingerprintText(sha256));
    m_socket.abort();
}

void SmtpClient::onSocketError(QAbstractSocket::SocketError error) {
    // Only the first failure of an exchange is told; what follows it is its consequence. Once
    // the server has taken the message, a connection it closes loses nothing.
    if (m_state == State::Failed || m_state == State::Accepted)
        return;
    // The two failures a user meets most, told in the program's language.
    QString description = m_socket.errorString();
    // The three cases replace Qt's description with the program's own words.
    if (error == QAbstractSocket::RemoteHostClosedError)
        description = text("F214", QStringLiteral("La connexion avec le serveur SMTP a été interrompue."));
    else if (error == QAbstractSocket::SslHandshakeFailedError || error == QAbstractSocket::SslInternalError)
        description = secureConnectionFailed(m_socket.errorString());
    else if (error == QAbstractSocket::ConnectionRefusedError)
        description = text("F175", QStringLiteral("Connexion refusée par le serveur ")) +
                      quoted(m_settings.smtpServer) + u'.';
    handleSocketError(winsockNumber(error), description);
}
