/*
 * Implements the SMTP conversation as a state machine that does no I/O, plus helpers to read EHLO
 * replies, build AUTH PLAIN credentials, reject addresses with control characters and dot-stuff a
 * message. Protocol keeps in m_state the reply it waits for; each server reply goes to onReply,
 * TLS events go to onEncrypted and onBytesInClearAfterStartTls, and every call returns one Step
 * for the caller to carry out: write a line, start TLS, send the message, or finish. finish puts
 * the failure, reply code and text into its Step and moves to Finished, after which replies yield
 * an empty Step.
 */
#include "mail/smtp_protocol.h"

#include "io/large_buffer.h"
#include "lang/windows1252.h"

#include <algorithm>

namespace glanzer {

namespace Smtp {

// Skips the four-character code prefix ("250-" or "250 ") and lines shorter than that; a line
// whose first word is AUTH adds each later word in upper case, so "250-AUTH login PLAIN" gives
// "LOGIN" and "PLAIN".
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

bool offersExtension(const QByteArray& ehloReply, QByteArrayView name) {
    for (const QByteArray& rawLine : ehloReply.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        // Only the first word after the code is compared, upper-cased, so `name` must be given in
        // upper case: "250-starttls" matches "STARTTLS".
        if (line.size() >= 4 && line.mid(4).simplified().split(' ').front().toUpper() == name)
            return true;
    }
    return false;
}

QByteArray plainCredentials(const QString& login, const QString& password) {
    // Both parts are UTF-8; login "a" and password "b" encode the three bytes NUL, "a", NUL and
    // "b", i.e. "AGEAYg==".
    return ('\0' + login.toUtf8() + '\0' + password.toUtf8()).toBase64();
}

bool hasControlCharacter(QStringView text) {
    // This covers CR, LF, TAB and NUL, any of which could end or split a command line.
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() < 32 || c.unicode() == 127; });
}

SendFailure unsafeAddress(const QString& sender, const QStringList& recipients) {
    // The sender is checked first, so when both sides are unsafe the result is UnsafeSender.
    if (hasControlCharacter(sender))
        return SendFailure::UnsafeSender;
    if (std::any_of(recipients.begin(), recipients.end(),
                    [](const QString& r) { return hasControlCharacter(r); }))
        return SendFailure::UnsafeRecipient;
    return SendFailure::None;
}

QByteArray dotStuffed(const QByteArray& message) {
    // Base64 never holds a dot: most messages go out as they are, without a copy.
    if (!message.startsWith('.') && !message.contains("\n."))
        return message;
    QByteArray out;
    // One extra byte for each "\n." and one more for a dot at the very start is exactly what
    // stuffing can add.
    LargeBuffer::reserve(out, message.size() + message.count("\n.") + 1);
    qsizetype lineStart = 0;
    // Each line is copied with its LF, after one extra dot when it begins with one: "a\n.b"
    // becomes "a\n..b". A last line without LF runs to the end of the message.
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

Protocol::Protocol(MailSettings settings, QStringList recipients, QString hostName)
    : m_settings(std::move(settings))
    , m_recipients(std::move(recipients))
    , m_hostName(std::move(hostName))
    , m_tlsUp(m_settings.security == MailSecurity::ImplicitTls) {}

namespace {

Step just(Step::Action action) {
    Step step;
    step.action = action;
    return step;
}

} // namespace

Step Protocol::write(QByteArray line, State next) {
    // The state moves before the line goes out, so the reply to this line is matched against
    // `next`.
    m_state = next;
    Step step;
    step.action = Step::Action::Write;
    step.line = std::move(line);
    return step;
}

Step Protocol::finish(SendFailure failure, const ReplyReader::Reply* reply, QString subject) {
    // Once the session is open it ends politely; before, the server may not keep to the protocol.
    Step step;
    step.action = Step::Action::Finish;
    step.failure = failure;
    step.quit = m_opened;
    step.subject = std::move(subject);
    if (reply != nullptr) {
        step.code = reply->code;
        step.reply = reply->text;
    }
    // From here onReply returns an empty Step for any later reply.
    m_state = State::Finished;
    return step;
}

Step Protocol::ehlo() {
    return write("EHLO " + Windows1252::encode(m_hostName) + "\r\n", State::EhloSent);
}

Step Protocol::mailFrom() {
    // Set before the address check, so even a refusal for an unsafe address asks for QUIT.
    m_opened = true;
    // Checked here rather than by the caller alone: nothing that would split a command goes out.
    if (const SendFailure unsafe = unsafeAddress(m_settings.senderAddress, m_recipients);
        unsafe != SendFailure::None)
        return finish(unsafe);
    return write("MAIL FROM:<" + Windows1252::encode(m_settings.senderAddress) + ">\r\n",
                 State::MailFromSent);
}

Step Protocol::helloAccepted(const QByteArray& ehloReply) {
    // Before TLS is up this reply only decides on STARTTLS; once encrypted, onEncrypted says EHLO
    // again and this runs with m_tlsUp true.
    if (m_settings.security == MailSecurity::StartTls && !m_tlsUp) {
        if (offersExtension(ehloReply, "STARTTLS"))
            return write("STARTTLS\r\n", State::StartTlsSent);
        return finish(SendFailure::StartTlsMissing);
    }
    // Without a login no AUTH is sent and the session goes straight to MAIL FROM.
    if (m_settings.login.isEmpty())
        return mailFrom();
    const QStringList mechanisms = offeredAuthMechanisms(ehloReply);
    // PLAIN is preferred when both PLAIN and LOGIN are offered.
    if (mechanisms.contains(QStringLiteral("PLAIN")))
        return write("AUTH PLAIN " + plainCredentials(m_settings.login, m_settings.password) + "\r\n",
                     State::AuthPlainSent);
    if (mechanisms.contains(QStringLiteral("LOGIN")))
        return write("AUTH LOGIN\r\n", State::AuthLoginSent);
    return finish(SendFailure::NoKnownLoginMethod);
}

Step Protocol::loginRefused(const ReplyReader::Reply& reply) {
    // 535 counts as bad credentials; any other code as a refusal of the login itself.
    return finish(reply.code == "535" ? SendFailure::LoginRejected : SendFailure::LoginRefused, &reply);
}

Step Protocol::onReply(const ReplyReader::Reply& reply) {
    const QByteArray& code = reply.code;
    switch (m_state) {
    case State::AwaitingGreeting:
        if (code != "220")
            return finish(SendFailure::GreetingRefused, &reply);
        // extendedSession decides between EHLO and plain HELO.
        if (m_settings.extendedSession())
            return ehlo();
        return write("HELO " + Windows1252::encode(m_hostName) + "\r\n", State::HeloSent);
    case State::HeloSent:
        if (code != "250")
            return finish(SendFailure::HeloRefused, &reply);
        return mailFrom();
    case State::EhloSent:
        if (code != "250")
            return finish(SendFailure::EhloRefused, &reply);
        return helloAccepted(reply.text);
    case State::StartTlsSent:
        if (code != "220")
            return finish(SendFailure::StartTlsRefused, &reply);
        m_state = State::TlsHandshake;
        return just(Step::Action::StartTls);
    // Any reply while the handshake runs means the server spoke in clear after 220, which fails
    // the session.
    case State::TlsHandshake:
        return onBytesInClearAfterStartTls();
    case State::AuthPlainSent:
    case State::AuthLoginPasswordSent:
        if (code != "235")
            return loginRefused(reply);
        return mailFrom();
    case State::AuthLoginSent:
        if (code != "334")
            return loginRefused(reply);
        return write(m_settings.login.toUtf8().toBase64() + "\r\n", State::AuthLoginUserSent);
    case State::AuthLoginUserSent:
        if (code != "334")
            return loginRefused(reply);
        return write(m_settings.password.toUtf8().toBase64() + "\r\n", State::AuthLoginPasswordSent);
    // A 250 to MAIL FROM or to a RCPT TO sends the next recipient and advances m_nextRecipient;
    // with none left, DATA follows, so an empty recipient list goes straight to DATA.
    case State::MailFromSent:
    case State::RcptToSent:
        if (code != "250") {
            if (m_state == State::MailFromSent)
                return finish(SendFailure::SenderRefused, &reply);
            // m_nextRecipient was already advanced, so the refused address is the one before it.
            return finish(SendFailure::RecipientRefused, &reply, m_recipients[m_nextRecipient - 1]);
        }
        if (m_nextRecipient < m_recipients.size())
            return write("RCPT TO:<" + Windows1252::encode(m_recipients[m_nextRecipient++]) + ">\r\n",
                         State::RcptToSent);
        return write("DATA\r\n", State::DataSent);
    case State::DataSent:
        if (code != "354")
            return finish(SendFailure::DataRefused, &reply);
        m_state = State::MessageSent;
        // The caller now sends the dot-stuffed message; its final reply arrives in MessageSent.
        return just(Step::Action::SendMessage);
    case State::MessageSent:
        return finish(code == "250" ? SendFailure::None : SendFailure::MessageRefused, &reply);
    case State::Finished:
        break;
    }
    return {};
}

Step Protocol::onBytesInClearAfterStartTls() {
    // Outside the handshake clear bytes are ordinary traffic and nothing happens.
    if (m_state != State::TlsHandshake)
        return {};
    Step step = finish(SendFailure::SecureConnectionFailed);
    step.reason = QStringLiteral("STARTTLS");
    return step;
}

Step Protocol::onEncrypted() {
    if (m_state != State::TlsHandshake)
        return {};
    m_tlsUp = true;
    // Extensions are read anew under TLS, where AUTH may be offered for the first time.
    return ehlo();
}

} // namespace Smtp

} // namespace glanzer
