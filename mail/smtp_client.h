#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"
#include "mail/reply_reader.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpSocket>

namespace Smtp {

// True when the text holds a character that would end or split a command or header line
// (any control character: below 32, or 127).
bool hasControlCharacter(QStringView text);

// The refusal text when the sender or one of the recipients holds a control character,
// else an empty text.
QString unsafeAddressError(const QString& sender, const QStringList& recipients);

// SMTP transparency (RFC 5321 §4.5.2): one more "." in front of every line that begins with one.
QByteArray dotStuffed(const QByteArray& message);

} // namespace Smtp

// One SMTP session over a connection of its own: HELO, MAIL FROM, RCPT TO, DATA and QUIT
// (RFC 821, no extension). Each operation sends a command and then waits, letting the
// program's events run, until the server's replies have been handled or something failed;
// every wait ends at the latest after the settings' idle timeout without traffic, and the
// whole session at the settings' send timeout plus the time its message takes at 64 KiB/s.
// The first failure ends the session and leaves its text in error(); later replies are not
// acted on. A reply past the reader's bounds fails the session and drops the connection.
class SmtpClient : public QObject {
    Q_OBJECT
public:
    explicit SmtpClient(MailSettings settings, QObject* parent = nullptr);

    // Connects and greets the server; true once it has answered "220" and accepted HELO.
    // Once per client.
    bool open();
    // Sends one message from the settings' sender; true when the server has accepted its data.
    // Needs an open session. Refused before any command when the sender or a recipient holds a
    // control character.
    bool send(const MailDraft& draft);
    // Sends QUIT without waiting for its reply, and closes the connection.
    void quit();
    // Ends a wait in progress at once, from an event handler: the connection is dropped and
    // the session fails as cancelled. Does nothing outside a wait for the server.
    void cancel();

    // Empty while all goes well; the text to show once something failed.
    const QString& error() const { return m_error; }

private:
    // The reply the session waits for next.
    enum class State {
        Idle,
        AwaitingGreeting,
        HeloSent,
        Greeted,
        MailFromSent,
        RcptToSent,
        DataSent,
        MessageSent,
        Accepted,
        Failed,
    };

    void setState(State state);
    void fail(QString text);
    void waitUntil(State goal);
    void handleReply(const QByteArray& code);
    void handleSocketError(int winsockNumber, const QString& description);
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    // Writes bytes; a socket that refuses them fails the session.
    bool write(const QByteArray& bytes);
    // Writes a command and, once it is on its way, waits for `next`.
    bool sendCommand(const QByteArray& command, State next);
    void transmitMessage();

    MailSettings m_settings;
    State m_state = State::Idle;
    QString m_error;
    QDeadlineTimer m_deadline;
    ReplyReader m_reader;
    bool m_activity = false;
    MailDraft m_draft;
    qsizetype m_nextRecipient = 0;
    QTcpSocket m_socket;
};
