#pragma once

#include "mail/mail_draft.h"
#include "mail/mail_settings.h"
#include "mail/reply_reader.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QDeadlineTimer>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QString>
#include <QStringList>

#include <optional>

class LanguageTexts;

namespace Smtp {

// True when the text holds a character that would end or split a command or header line
// (any control character: below 32, or 127).
bool hasControlCharacter(QStringView text);

// The refusal text when the sender or one of the recipients holds a control character,
// else an empty text.
QString unsafeAddressError(const QString& sender, const QStringList& recipients,
                           const LanguageTexts* texts = nullptr);

// The AUTH mechanisms a reply to EHLO offers, upper case ("PLAIN", "LOGIN", …).
QStringList offeredAuthMechanisms(const QByteArray& ehloReply);
// True when a reply to EHLO offers the extension (a line "250-NAME …" or "250 NAME …").
bool offersExtension(const QByteArray& ehloReply, QByteArrayView name);
// The initial response of AUTH PLAIN (RFC 4616): NUL, login, NUL, password, in Base64.
QByteArray plainCredentials(const QString& login, const QString& password);

// SMTP transparency (RFC 5321 §4.5.2): one more "." in front of every line that begins with one.
QByteArray dotStuffed(const QByteArray& message);

} // namespace Smtp

// Why the server's certificate was refused, and what identifies it.
struct CertificateProblem {
    QString server;
    QString reason;
    QString subject;
    QString issuer;
    QByteArray sha256;
};

// One SMTP session over a connection of its own: HELO, MAIL FROM, RCPT TO, DATA and QUIT
// (RFC 821) by default. With a login or a protected connection the session says EHLO, reads
// the server's extensions, starts TLS (STARTTLS, or TLS from the first byte) and logs in with
// AUTH PLAIN or LOGIN; no password goes out before TLS is up unless the settings ask for no
// security. The certificate is checked against the system's authorities, or must be the one
// the settings trust for this server. Each operation sends a command and then waits, letting the
// program's events run, until the server's replies have been handled or something failed;
// every wait ends at the latest after the settings' idle timeout without traffic, and the
// whole session at the settings' send timeout plus the time its message takes at 64 KiB/s.
// The first failure ends the session and leaves its text in error(); later replies are not
// acted on. A reply past the reader's bounds fails the session and drops the connection.
class SmtpClient : public QObject {
    Q_OBJECT
public:
    // `texts` gives the error texts in the user's language; null keeps the French ones.
    explicit SmtpClient(MailSettings settings, const LanguageTexts* texts = nullptr,
                        QObject* parent = nullptr);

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
    // Set when the session failed because the server's certificate was refused.
    const std::optional<CertificateProblem>& certificateProblem() const { return m_certificateProblem; }

signals:
    // The message's bytes have started to go (`sent` of `total`), and after each step.
    void messageProgress(qint64 sent, qint64 total);

private:
    // The reply the session waits for next.
    enum class State {
        Idle,
        AwaitingGreeting,
        HeloSent,
        EhloSent,
        StartTlsSent,
        TlsHandshake,
        AuthPlainSent,
        AuthLoginSent,
        AuthLoginUserSent,
        AuthLoginPasswordSent,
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
    void handleReply(const ReplyReader::Reply& reply);
    void handleExtensions(const QByteArray& ehloReply);
    void sendEhlo();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);
    void onBytesWritten();
    QString text(const char* key, const QString& french) const;
    // "Impossible de se connecter au serveur SMTP", said for a greeting refused and a host not found.
    QString cannotConnect() const;
    QString secureConnectionFailed(const QString& reason) const;
    void handleSocketError(int winsockNumber, const QString& description);
    void onReadyRead();
    void onSocketError(QAbstractSocket::SocketError error);
    // Writes bytes; a socket that refuses them fails the session.
    bool write(const QByteArray& bytes);
    // Writes a command and, once it is on its way, waits for `next`.
    bool sendCommand(const QByteArray& command, State next);
    void transmitMessage();
    void writeMoreOfTheMessage();

    MailSettings m_settings;
    const LanguageTexts* m_texts = nullptr;
    State m_state = State::Idle;
    QString m_error;
    QDeadlineTimer m_deadline;
    ReplyReader m_reader;
    bool m_activity = false;
    MailDraft m_draft;
    qsizetype m_nextRecipient = 0;
    bool m_tlsUp = false;
    std::optional<CertificateProblem> m_certificateProblem;
    // The message's bytes on the wire, and how many of them the socket has taken.
    QByteArray m_message;
    qint64 m_messageHandedOver = 0;
    bool m_transmitting = false;
    QSslSocket m_socket;
};
