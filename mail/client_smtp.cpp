/*
 * Drives a plain SMTP exchange over a socket the caller owns, with helpers that screen addresses,
 * map Qt socket errors to Windows Sockets numbers and apply dot-stuffing. Each public operation of
 * Session connects or writes, then spins the event loop in wait until a flag is set or smtpError
 * is filled. Replies come through onReadyRead, which hands each complete one to HandleReply, a
 * state machine on SmtpState that writes the next command. Socket failures and idle timeouts go to
 * HandleSocketError, which fills smtpError and aborts the socket, ending the wait. OpenSession
 * must succeed before SendMail; CloseSession ends the exchange.
 */
#include "mail/client_smtp.h"

#include "mail/large_buffer.h"
#include "mail/windows1252.h"

#include <QCoreApplication>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace ClientSMTP {

namespace {

QString quoted(const QString& text) {
    return u'"' + text + u'"';
}

} // namespace

// Only C0 controls and DEL count; UTF-16 units 128–159 pass.
bool hasControlCharacter(QStringView text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

// The sender is checked first, so when both are bad only the sender's text comes back; an empty
// recipient list passes.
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

int winsockNumber(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::SocketTimeoutError:
        return 10060; // WSAETIMEDOUT
    case QAbstractSocket::ConnectionRefusedError:
        return 10061; // WSAECONNREFUSED
    case QAbstractSocket::RemoteHostClosedError:
        return 10054; // WSAECONNRESET
    case QAbstractSocket::HostNotFoundError:
        return 11001; // WSAHOST_NOT_FOUND
    case QAbstractSocket::NetworkError:
        return 10050; // WSAENETDOWN
    default:
        // Other errors become 10000 plus their enum value, which HandleSocketError answers with
        // the given description.
        return 10000 + int(error);
    }
}

QByteArray dotStuffed(const QByteArray& message) {
    // Base64 never holds a dot: most messages go out as they are, without a copy.
    if (!message.startsWith('.') && !message.contains("\n."))
        return message;
    QByteArray out;
    // One extra byte per "\n." plus one for a leading dot covers all the growth.
    reserveLarge(out, message.size() + message.count("\n.") + 1);
    // Example: "a\n.b" copies "a\n", then sees the dot at 2, adds one and copies ".b", giving
    // "a\n..b".
    qsizetype lineStart = 0;
    while (lineStart < message.size()) {
        if (message[lineStart] == '.')
            out += '.';
        const qsizetype lf = message.indexOf('\n', lineStart);
        // A last line without LF runs to the end of the message.
        const qsizetype next = lf < 0 ? message.size() : lf + 1;
        out += QByteArrayView(message).sliced(lineStart, next - lineStart);
        lineStart = next;
    }
    return out;
}

Session::Session(QTcpSocket& socket, QString smtpServer, quint16 port, std::chrono::milliseconds idleTimeout)
    : m_socket(socket)
    , m_smtpServer(std::move(smtpServer))
    , m_port(port)
    , m_idleTimeout(idleTimeout) {
    connect(&m_socket, &QIODevice::readyRead, this, &Session::onReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &Session::onSocketError);
    // Written bytes count as traffic too, so a long DATA upload keeps restarting the idle timer in
    // wait.
    connect(&m_socket, &QIODevice::bytesWritten, this, [this] { m_activity = true; });
}

template <typename Done> void Session::wait(Done done) {
    // Silence is the one failure the socket never reports: it ends the wait as a timed-out
    // connection would.
    QTimer idle;
    idle.setSingleShot(true);
    idle.setInterval(m_idleTimeout);
    connect(&idle, &QTimer::timeout, this, [this] { HandleSocketError(10060, QString()); });
    idle.start();
    while (smtpError.isEmpty() && !done()) {
        m_activity = false;
        // Blocks until some event arrives instead of spinning; the idle timer guarantees one
        // eventually.
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        // Only a round that saw traffic restarts the timer, so steady chatter can outlast
        // m_idleTimeout while silence cannot.
        if (m_activity)
            idle.start();
    }
}

bool Session::OpenSession() {
    SmtpState = 0;
    greeted = false;
    smtpError.clear();
    // Fresh state and reader, so nothing left from an earlier session is taken as a reply.
    m_reader = ReplyReader();

    m_socket.abort();
    QCoreApplication::processEvents();
    // A blank server name fails without touching the network.
    if (m_smtpServer.trimmed().isEmpty()) {
        smtpError = QStringLiteral("La connexion avec le serveur SMTP a été interrompue :") +
                    quoted(m_smtpServer) + u'.';
        return false;
    }
    m_socket.connectToHost(m_smtpServer, m_port);
    // Two replies are needed: 220 makes HandleReply send HELO, then 250 sets greeted.
    wait([this] { return greeted; });
    return smtpError.isEmpty();
}

bool Session::SendMail(const QString& sender, const QStringList& recipients, quint8 count,
                       const QString& subject, const QString& body, const AttachmentList& attachmentList) {
    m_sender = sender;
    CopyRecipients(recipients, count);
    m_subject = subject;
    m_body = body;
    // The attachment list is held by pointer only for this call and cleared after the wait.
    m_attachments = &attachmentList;

    // State 2 awaits the reply to MAIL FROM; every later command is written from HandleReply.
    SmtpState = 2;
    messageAccepted = false;
    recipientIndex = 0;
    smtpError = unsafeAddressError(m_sender, recipientList);
    if (!smtpError.isEmpty())
        return false;

    // This write bypasses send, so a refused write gets a fixed text instead of a numbered one.
    if (m_socket.write("MAIL FROM:<" + Windows1252::fromText(m_sender) + ">\r\n") < 0) {
        smtpError = QStringLiteral("Erreur Winsock inattendue.");
        return false;
    }
    wait([this] { return messageAccepted; });
    m_attachments = nullptr;
    return smtpError.isEmpty() && messageAccepted;
}

void Session::CloseSession() {
    if (m_socket.state() == QAbstractSocket::ConnectedState)
        m_socket.write("QUIT\r\n");
    QCoreApplication::processEvents();
    m_socket.close();
    QCoreApplication::processEvents();
}

void Session::CopyRecipients(const QStringList& recipients, quint8 count) {
    // std::min keeps first() within the list; with count 0 the first 250 goes straight to DATA.
    recipientList = recipients.first(std::min<qsizetype>(count, recipients.size()));
}

// The caller keeps its state when this returns false.
bool Session::send(const QByteArray& bytes) {
    if (m_socket.write(bytes) >= 0)
        return true;
    smtpError =
        QStringLiteral("Erreur n°%1\r\n%2").arg(winsockNumber(m_socket.error())).arg(m_socket.errorString());
    return false;
}

void Session::HandleReply(const QString& code) {
    const QString server = quoted(m_smtpServer) + u'.';
    // By default a handled reply moves one state on; the cases override next where the order
    // differs.
    quint8 next = SmtpState + 1;
    // A command the socket refuses leaves the state where it was.
    bool sent = true;
    switch (SmtpState) {
    case 0:
        if (code == u"220")
            sent = send("HELO " + Windows1252::fromText(QHostInfo::localHostName()) + "\r\n");
        else
            smtpError = code + QStringLiteral("- Impossible de se connecter au serveur SMTP") + server;
        break;
    case 1:
        if (code == u"250")
            greeted = true;
        else
            smtpError = code + QStringLiteral("- Connexion refusée par le serveur SMTP") + server;
        // State stays 1 after HELO's reply; SendMail moves it to 2 itself.
        next = 1;
        break;
    case 2:
        // With two recipients: 250 to MAIL FROM sends RCPT 1 (index 1), the next 250 sends RCPT 2
        // (index 2), and the third sends DATA and moves to state 4.
        if (code == u"250" && recipientIndex < recipientList.size()) {
            sent = send("RCPT TO:<" + Windows1252::fromText(recipientList[recipientIndex]) + ">\r\n");
            // The index advances only on a successful write, so the refusal text below names the
            // address last sent.
            recipientIndex += sent ? 1 : 0;
            next = 2;
        } else if (code == u"250") {
            sent = send("DATA\r\n");
            next = 4;
        } else if (recipientIndex == 0) {
            smtpError =
                code + QStringLiteral("- Votre adresse mail n'est pas reconnu par le serveur SMTP ") + server;
        } else {
            smtpError = code + QStringLiteral("- Adresse mail de  ") +
                        quoted(recipientList[recipientIndex - 1]) +
                        QStringLiteral(" non reconnu par le serveur SMTP ") + server;
        }
        break;
    case 3:
        if (code == u"250")
            sent = send("DATA\r\n");
        else
            smtpError = code +
                        QStringLiteral("- Adresse mail du destinataire non reconnu par le serveur SMTP ") +
                        server;
        break;
    case 4:
        // 354 invites the data; transmitMessage writes it all, and the reply to its closing dot
        // arrives in state 5.
        if (code == u"354")
            sent = transmitMessage();
        else
            smtpError = code + QStringLiteral("- Erreur lors de l'envoi de l'en-tête du mail.");
        break;
    case 5:
        if (code == u"250")
            messageAccepted = true;
        else
            smtpError = code + QStringLiteral("- Erreur lors de l'envoie du contenu du mail.");
        break;
    default:
        break;
    }
    if (sent)
        SmtpState = next;
}

bool Session::transmitMessage() {
    // The pointer is null outside SendMail; an empty list stands in then.
    const ComposedMessage composed =
        ComposeMessage(m_body, m_attachments ? *m_attachments : AttachmentList());
    // Each piece ends with CR LF, so each starts a line: each can be made transparent alone.
    const bool sent = send(dotStuffed(Composition::fromLine(m_sender))) &&
                      send(dotStuffed(Composition::toHeader(recipientList))) &&
                      send(dotStuffed(Composition::subjectLine(m_subject))) &&
                      send(dotStuffed(composed.text)) && send("\r\n.\r\n");
    // The chain stops at the first refused write, and returning false keeps HandleReply in state
    // 4.
    if (!sent)
        return false;
    // A missing attachment still lets the shortened message go: the send counts as failed.
    if (!composed.smtpError.isEmpty())
        smtpError = composed.smtpError;
    return true;
}

void Session::HandleSocketError(int number, const QString& description) {
    switch (number) {
    // The idle timer in wait reports itself with this number too.
    case 10060:
        smtpError = QStringLiteral(
            "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet.");
        break;
    case 10071:
    case 11001:
    case 11004:
        smtpError =
            QStringLiteral("Impossible de se connecter au serveur SMTP") + quoted(m_smtpServer) + u'.';
        break;
    default:
        smtpError = description;
        break;
    }
    // With smtpError now set, onSocketError ignores whatever the abort raises, and wait returns.
    m_socket.abort();
}

void Session::onReadyRead() {
    m_activity = true;
    // One read may bring part of a reply or several; each reply the reader completes is handled in
    // order.
    m_reader.feed(m_socket.readAll());
    while (const auto reply = m_reader.next())
        HandleReply(QString::fromLatin1(reply->code));
}

void Session::onSocketError(QAbstractSocket::SocketError error) {
    // Only the first failure of an exchange is told; what follows it is its consequence.
    if (!smtpError.isEmpty())
        return;
    // The two failures a user meets most, told in the program's language.
    QString description = m_socket.errorString();
    if (error == QAbstractSocket::RemoteHostClosedError)
        description = QStringLiteral("La connexion avec le serveur SMTP a été interrompue.");
    else if (error == QAbstractSocket::ConnectionRefusedError)
        description = QStringLiteral("Connexion refusée par le serveur ") + quoted(m_smtpServer) + u'.';
    HandleSocketError(winsockNumber(error), description);
}

} // namespace ClientSMTP
