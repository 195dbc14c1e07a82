#pragma once

#include "mail/composition.h"
#include "mail/reply_reader.h"

#include <QAbstractSocket>
#include <QObject>
#include <QString>
#include <QStringList>

#include <chrono>

class QTcpSocket;

namespace ClientSMTP {

// The server's port. Only tests reach another one.
inline constexpr quint16 smtpPort = 25;
// The longest a wait lasts without a byte going out or coming in.
inline constexpr std::chrono::milliseconds defaultIdleTimeout{60000};

// True when the text holds a character that would end or split a command or header line
// (any control character: below 32, or 127).
bool hasControlCharacter(QStringView text);

// The refusal text when the sender or one of the recipients holds a control character,
// else an empty text.
QString unsafeAddressError(const QString& sender, const QStringList& recipients);

// Windows Sockets numbers, by which the error texts are chosen.
int winsockNumber(QAbstractSocket::SocketError error);

// SMTP transparency (RFC 5321 §4.5.2): one more "." in front of every line that begins with one.
QByteArray dotStuffed(const QByteArray& message);

// One SMTP session over the main window's socket: HELO, MAIL FROM, RCPT TO, DATA and QUIT
// (RFC 821, no extension). Each operation sends a command and then waits, letting the
// program's events run, until the server's replies have been handled or something failed;
// every wait ends at the latest after `idleTimeout` without traffic. A failure leaves its
// text in `smtpError`.
class Session : public QObject {
    Q_OBJECT
public:
    Session(QTcpSocket& socket, QString smtpServer, quint16 port = smtpPort,
            std::chrono::milliseconds idleTimeout = defaultIdleTimeout);

    // Connects and greets the server; true once it has answered "220" and accepted HELO.
    bool OpenSession();
    // Sends one message; true when the server has accepted its data. Needs an open session.
    // Refused before anything is sent when the sender or a recipient holds a control character.
    bool SendMail(const QString& sender, const QStringList& recipients, quint8 count, const QString& subject,
                  const QString& body, const AttachmentList& attachmentList);
    // Sends QUIT without waiting for its reply, and closes the socket.
    void CloseSession();

    // Keeps the first `count` addresses of `recipients`.
    void CopyRecipients(const QStringList& recipients, quint8 count);
    // One whole reply: `code` its reply code, the state machine's input.
    void HandleReply(const QString& code);
    // A socket failure, by its Windows Sockets number.
    void HandleSocketError(int number, const QString& description);

    QString smtpError;
    quint8 SmtpState = 0;
    bool greeted = false;
    bool messageAccepted = false;

private:
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    bool send(const QByteArray& bytes);
    bool transmitMessage();
    template <typename Done> void wait(Done done);

    QTcpSocket& m_socket;
    QString m_smtpServer;
    quint16 m_port;
    std::chrono::milliseconds m_idleTimeout;
    ReplyReader m_reader;
    bool m_activity = false;

    QString m_sender;
    QStringList recipientList;
    quint8 recipientIndex = 0;
    QString m_subject;
    QString m_body;
    const AttachmentList* m_attachments = nullptr;
};

} // namespace ClientSMTP
