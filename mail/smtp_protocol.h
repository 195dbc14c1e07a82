#pragma once

#include "mail/mail_settings.h"
#include "mail/reply_reader.h"
#include "mail/send_result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace glanzer {

class LanguageTexts;

namespace Smtp {

// True when the text holds a character that would end or split a command or header line
// (any control character: below 32, or 127).
bool hasControlCharacter(QStringView text);

// UnsafeSender or UnsafeRecipient when the sender or one of the recipients holds a control
// character, else None.
SendFailure unsafeAddress(const QString& sender, const QStringList& recipients);

// The AUTH mechanisms a reply to EHLO offers, upper case ("PLAIN", "LOGIN", …).
QStringList offeredAuthMechanisms(const QByteArray& ehloReply);
// True when a reply to EHLO offers the extension (a line "250-NAME …" or "250 NAME …").
bool offersExtension(const QByteArray& ehloReply, QByteArrayView name);
// The initial response of AUTH PLAIN (RFC 4616): NUL, login, NUL, password, in Base64.
QByteArray plainCredentials(const QString& login, const QString& password);

// SMTP transparency (RFC 5321 §4.5.2): one more "." in front of every line that begins with one.
QByteArray dotStuffed(const QByteArray& message);

// What the connection does next, after a reply or an event of the connection.
struct Step {
    enum class Action {
        Write,       // write `line`
        StartTls,    // start the TLS handshake on the connection as it is
        SendMessage, // write the message, then the line that ends its data
        Finish,      // the session is over: `failure` (None: the server took the message)
        Ignore,      // nothing to do
    };
    Action action = Action::Ignore;
    QByteArray line;
    SendFailure failure = SendFailure::None;
    QByteArray code;
    QByteArray reply;
    QString subject;
    QString reason;
    // For Finish: say QUIT before closing; a session that could not open is dropped instead.
    bool quit = false;
};

// The dialogue with the server, without the connection: each reply in gives the next command
// or the outcome. HELO, MAIL FROM, RCPT TO, DATA (RFC 821) by default; with a login or a
// protected connection EHLO, then STARTTLS when asked for, then AUTH PLAIN, or LOGIN when the
// server offers no PLAIN. No password goes out before TLS is up unless the settings ask for
// no security; the first refusal ends the session with a failure of its own.
class Protocol {
public:
    // The state of the dialogue: the reply it waits for next.
    enum class State {
        AwaitingGreeting,
        HeloSent,
        EhloSent,
        StartTlsSent,
        TlsHandshake,
        AuthPlainSent,
        AuthLoginSent,
        AuthLoginUserSent,
        AuthLoginPasswordSent,
        MailFromSent,
        RcptToSent,
        DataSent,
        MessageSent,
        Finished,
    };

    // `hostName` is said in HELO or EHLO.
    Protocol(MailSettings settings, QStringList recipients, QString hostName);

    // The next step after the server's reply.
    Step onReply(const ReplyReader::Reply& reply);
    // The next step once TLS is up after STARTTLS: the session starts over (RFC 3207 §4.2).
    Step onEncrypted();
    // The server's 220 to STARTTLS came with more bytes behind it, in clear: someone on the path
    // may have put them there to be read as if they came over TLS. The session ends.
    Step onBytesInClearAfterStartTls();

    State state() const { return m_state; }
    // True once the server has greeted and accepted the login: mail commands may follow.
    bool opened() const { return m_opened; }

private:
    Step write(QByteArray line, State next);
    Step finish(SendFailure failure, const ReplyReader::Reply* reply = nullptr, QString subject = {});
    Step ehlo();
    Step helloAccepted(const QByteArray& ehloReply);
    Step mailFrom();
    Step loginRefused(const ReplyReader::Reply& reply);

    MailSettings m_settings;
    QStringList m_recipients;
    QString m_hostName;
    State m_state = State::AwaitingGreeting;
    qsizetype m_nextRecipient = 0;
    bool m_tlsUp = false;
    bool m_opened = false;
};

} // namespace Smtp

} // namespace glanzer
