/*
 * Drives Smtp::Protocol through scripted server replies with no network at all. Each table case
 * feeds its replies in order through onReply, onEncrypted or onBytesInClearAfterStartTls. The test
 * records each returned step as a command line or a marker, then compares that list and the
 * closing Finish step (failure, quit, code, subject) with what the case expects. After every case
 * it also checks that the protocol is Finished, that it ignores later replies, and that under
 * StartTls no AUTH comes before the handshake. Two smaller tests check that a multi-line refusal
 * is kept whole, and cover the EHLO parsing and PLAIN credential helpers.
 */
#include "mail/smtp_protocol.h"

#include "tests/unit/mail/smtp_peers.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

const QString host = QStringLiteral("poste.local");
const QString login = QStringLiteral("tester");
const QString password = QStringLiteral("s3cret-Pa55");

// A reply as the reader gives it: the code of its last line and all its lines.
ReplyReader::Reply reply(const QByteArray& text) {
    // Searching back from size-2 skips the final '\n', which finds the newline ending the previous
    // line. For "501-no\r\n501 really\r\n" (20 bytes) that newline is at 7, so the code is mid(8,
    // 3) = "501". A single-line reply gives -1 + 1 = 0.
    const qsizetype lastLine = text.lastIndexOf('\n', text.size() - 2) + 1;
    return {text.mid(lastLine, 3), text};
}

MailSettings settings(MailSecurity security, const QString& user) {
    // Only the security and the login vary; the sender is fixed, so the expected MAIL FROM line is
    // built from it. In the table, an empty login without security leads to HELO, while a login or
    // STARTTLS leads to EHLO.
    MailSettings s;
    s.smtpServer = QStringLiteral("smtp.example.org");
    s.senderAddress = QStringLiteral("moi@example.org");
    s.security = security;
    s.login = user;
    s.password = password;
    return s;
}

// The expected AUTH PLAIN line is built with the helper under test. The last test checks that
// helper against a fixed vector.
const QByteArray plain = "AUTH PLAIN " + Smtp::plainCredentials(login, password) + "\r\n";
const QByteArray login64 = login.toUtf8().toBase64() + "\r\n";
const QByteArray password64 = password.toUtf8().toBase64() + "\r\n";

struct Case {
    const char* what;
    MailSecurity security;
    QString login;
    QStringList recipients;
    // The server's replies in order; "<tls>" where the handshake ends, "<clear>" where more
    // bytes came in clear behind the 220 to STARTTLS.
    QList<QByteArray> replies;
    // What the session does, step by step: the command lines, "<starttls>", "<message>".
    QList<QByteArray> steps;
    // SendFailure::None is the outcome of a message that was accepted.
    SendFailure failure;
    // Whether the Finish step asks for QUIT. It is false in every case that ends before MAIL FROM,
    // true from MAIL FROM on.
    bool quit;
    // The code of the reply that ended the session. It stays empty where no reply decided the end:
    // STARTTLS not offered, a failed handshake, an unsafe recipient.
    QByteArray code = {};
    // Set only for a refused recipient, to the address the server refused.
    QString subject = {};
};

TEST(SmtpProtocol, RepliesInGiveTheNextCommandOrTheOutcome) {
    const QByteArray ehlo = "EHLO poste.local\r\n";
    const QByteArray helo = "HELO poste.local\r\n";
    const QByteArray mail = "MAIL FROM:<moi@example.org>\r\n";
    const QByteArray rcptA = "RCPT TO:<a@x>\r\n";
    const QByteArray rcptB = "RCPT TO:<b@y>\r\n";
    const QByteArray offers = "250-smtp.example.org\r\n250-STARTTLS\r\n250 AUTH LOGIN PLAIN\r\n";
    const QByteArray loginOnly = "250-smtp.example.org\r\n250 AUTH LOGIN\r\n";
    // Replies to MAIL, one RCPT, DATA and the message. The last reply yields the Finish step, so
    // mailSteps has no entry for it.
    const QList<QByteArray> toTheEnd = {"250 ok\r\n", "250 ok\r\n", "354 go\r\n", "250 queued\r\n"};
    const QList<QByteArray> mailSteps = {mail, rcptA, "DATA\r\n", "<message>"};
    const auto none = MailSecurity::None;
    const auto startTls = MailSecurity::StartTls;
    const auto implicitTls = MailSecurity::ImplicitTls;
    // Each reply or marker yields exactly one step, and the last one yields Finish. For the first
    // case: 220→HELO, 250 hello→MAIL, 250→RCPT, 250→DATA, 354→<message>, 250 queued→Finish. So
    // steps hold one entry fewer than replies.
    const Case cases[] = {
        {"HELO without login or security",
         none,
         {},
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", "250 hello\r\n"} + toTheEnd,
         QList<QByteArray>{helo} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        {"two recipients",
         none,
         {},
         {"a@x", "b@y"},
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n",
          "250 queued\r\n"},
         {helo, mail, rcptA, rcptB, "DATA\r\n", "<message>"},
         SendFailure::None,
         true,
         "250"},
        {"a login in clear: AUTH PLAIN",
         none,
         login,
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", offers, "235 ok\r\n"} + toTheEnd,
         QList<QByteArray>{ehlo, plain} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        {"AUTH LOGIN when PLAIN is not offered",
         none,
         login,
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", loginOnly, "334 VXNlcm5hbWU6\r\n", "334 UGFzc3dvcmQ6\r\n",
                           "235 ok\r\n"} +
             toTheEnd,
         QList<QByteArray>{ehlo, "AUTH LOGIN\r\n", login64, password64} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        {"STARTTLS, then EHLO again and the login",
         startTls,
         login,
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", offers, "220 go ahead\r\n", "<tls>", offers, "235 ok\r\n"} +
             toTheEnd,
         QList<QByteArray>{ehlo, "STARTTLS\r\n", "<starttls>", ehlo, plain} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        {"STARTTLS without a login",
         startTls,
         {},
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", offers, "220 go ahead\r\n", "<tls>", offers} + toTheEnd,
         QList<QByteArray>{ehlo, "STARTTLS\r\n", "<starttls>", ehlo} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        {"TLS from the first byte: no STARTTLS",
         implicitTls,
         login,
         {"a@x"},
         QList<QByteArray>{"220 hi\r\n", offers, "235 ok\r\n"} + toTheEnd,
         QList<QByteArray>{ehlo, plain} + mailSteps,
         SendFailure::None,
         true,
         "250"},
        // Every refusal is its own outcome; before the session is open the connection is dropped.
        {"greeting refused",
         none,
         {},
         {"a@x"},
         {"554 no\r\n"},
         {},
         SendFailure::GreetingRefused,
         false,
         "554"},
        {"HELO refused",
         none,
         {},
         {"a@x"},
         {"220 hi\r\n", "501-no\r\n501 really\r\n"},
         {helo},
         SendFailure::HeloRefused,
         false,
         "501"},
        {"EHLO refused",
         none,
         login,
         {"a@x"},
         {"220 hi\r\n", "502 no\r\n"},
         {ehlo},
         SendFailure::EhloRefused,
         false,
         "502"},
        {"STARTTLS not offered",
         startTls,
         login,
         {"a@x"},
         {"220 hi\r\n", loginOnly},
         {ehlo},
         SendFailure::StartTlsMissing,
         false},
        {"STARTTLS refused",
         startTls,
         login,
         {"a@x"},
         {"220 hi\r\n", offers, "454 no\r\n"},
         {ehlo, "STARTTLS\r\n"},
         SendFailure::StartTlsRefused,
         false,
         "454"},
        {"a reply in clear before the handshake",
         startTls,
         login,
         {"a@x"},
         {"220 hi\r\n", offers, "220 go ahead\r\n", "250 injected\r\n"},
         {ehlo, "STARTTLS\r\n", "<starttls>"},
         SendFailure::SecureConnectionFailed,
         false},
        {"bytes in clear behind the 220 to STARTTLS",
         startTls,
         login,
         {"a@x"},
         {"220 hi\r\n", offers, "220 go ahead\r\n", "<clear>"},
         {ehlo, "STARTTLS\r\n", "<starttls>"},
         SendFailure::SecureConnectionFailed,
         false},
        {"the offers over TLS replace those in clear",
         startTls,
         login,
         {"a@x"},
         {"220 hi\r\n", offers, "220 go ahead\r\n", "<tls>", "250-x\r\n250 AUTH CRAM-MD5\r\n"},
         {ehlo, "STARTTLS\r\n", "<starttls>", ehlo},
         SendFailure::NoKnownLoginMethod,
         false},
        {"no login method known",
         none,
         login,
         {"a@x"},
         {"220 hi\r\n", "250-x\r\n250 AUTH CRAM-MD5\r\n"},
         {ehlo},
         SendFailure::NoKnownLoginMethod,
         false},
        {"password rejected",
         none,
         login,
         {"a@x"},
         {"220 hi\r\n", offers, "535 bad\r\n"},
         {ehlo, plain},
         SendFailure::LoginRejected,
         false,
         "535"},
        {"login refused otherwise",
         none,
         login,
         {"a@x"},
         {"220 hi\r\n", loginOnly, "454 later\r\n"},
         {ehlo, "AUTH LOGIN\r\n"},
         SendFailure::LoginRefused,
         false,
         "454"},
        {"login name refused",
         none,
         login,
         {"a@x"},
         {"220 hi\r\n", loginOnly, "334 VXNlcm5hbWU6\r\n", "535 no\r\n"},
         {ehlo, "AUTH LOGIN\r\n", login64},
         SendFailure::LoginRejected,
         false,
         "535"},
        {"sender refused",
         none,
         {},
         {"a@x"},
         {"220 hi\r\n", "250 hello\r\n", "553 who\r\n"},
         {helo, mail},
         SendFailure::SenderRefused,
         true,
         "553"},
        {"second recipient refused",
         none,
         {},
         {"a@x", "b@y"},
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "550 who\r\n"},
         {helo, mail, rcptA, rcptB},
         SendFailure::RecipientRefused,
         true,
         "550",
         "b@y"},
        {"DATA refused",
         none,
         {},
         {"a@x"},
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "503 no\r\n"},
         {helo, mail, rcptA, "DATA\r\n"},
         SendFailure::DataRefused,
         true,
         "503"},
        {"message refused",
         none,
         {},
         {"a@x"},
         {"220 hi\r\n", "250 hello\r\n", "250 ok\r\n", "250 ok\r\n", "354 go\r\n", "552 too big\r\n"},
         {helo, mail, rcptA, "DATA\r\n", "<message>"},
         SendFailure::MessageRefused,
         true,
         "552"},
        {"a recipient that would split a command",
         none,
         {},
         {"a@x\r\nRCPT TO:<evil@y>"},
         {"220 hi\r\n", "250 hello\r\n"},
         {helo},
         SendFailure::UnsafeRecipient,
         true},
    };
    for (const Case& c : cases) {
        // A fresh protocol per case, so no state carries from one case to the next.
        Smtp::Protocol protocol(settings(c.security, c.login), c.recipients, host);
        QList<QByteArray> steps;
        // Holds the Finish step. The assert above makes a reply after it stop the whole test.
        std::optional<Smtp::Step> last;
        for (const QByteArray& in : c.replies) {
            ASSERT_FALSE(last.has_value()) << c.what << ": a reply after the end";
            // The two markers stand for events outside the reply stream: the finished handshake,
            // and clear bytes behind the 220 to STARTTLS.
            const Smtp::Step step = in == "<tls>"     ? protocol.onEncrypted()
                                    : in == "<clear>" ? protocol.onBytesInClearAfterStartTls()
                                                      : protocol.onReply(reply(in));
            switch (step.action) {
            case Smtp::Step::Action::Write:
                steps << step.line;
                break;
            case Smtp::Step::Action::StartTls:
                steps << "<starttls>";
                break;
            case Smtp::Step::Action::SendMessage:
                steps << "<message>";
                break;
            case Smtp::Step::Action::Finish:
                last = step;
                break;
            case Smtp::Step::Action::Ignore:
                // An ignored reply is recorded, and since no expected list contains "<ignored>",
                // it makes the case fail.
                steps << "<ignored>";
                break;
            }
        }
        EXPECT_EQ(steps, c.steps) << c.what;
        // Every case must end in a Finish step; none may stop midway.
        ASSERT_TRUE(last.has_value()) << c.what;
        EXPECT_EQ(last->failure, c.failure) << c.what;
        EXPECT_EQ(last->quit, c.quit) << c.what;
        EXPECT_EQ(last->code, c.code) << c.what;
        EXPECT_EQ(last->subject, c.subject) << c.what;
        EXPECT_EQ(protocol.state(), Smtp::Protocol::State::Finished) << c.what;
        // Nothing more is acted on once the session is over.
        EXPECT_EQ(protocol.onReply(reply("250 ok\r\n")).action, Smtp::Step::Action::Ignore) << c.what;
        // No password before TLS, unless the settings ask for no security.
        if (c.security == MailSecurity::StartTls) {
            // The AUTH line must come after the <starttls> marker, so the password only ever goes
            // out over TLS.
            const qsizetype tls = steps.indexOf("<starttls>");
            for (qsizetype i = 0; i < steps.size(); ++i) {
                if (steps[i].startsWith("AUTH")) {
                    EXPECT_GT(i, tls) << c.what;
                }
            }
        }
    }
}

TEST(SmtpProtocol, AReplyWithTheServersTextIsKeptWithItsRefusal) {
    // With no login and no security, HELO follows the greeting, so a 421 to it is a HELO refusal.
    Smtp::Protocol protocol(settings(MailSecurity::None, {}), {"a@x"}, host);
    protocol.onReply(reply("220 hi\r\n"));
    const Smtp::Step step = protocol.onReply(reply("421-busy\r\n421 try later\r\n"));
    EXPECT_EQ(step.action, Smtp::Step::Action::Finish);
    EXPECT_EQ(step.failure, SendFailure::HeloRefused);
    // Every line of a multi-line refusal is kept, not just the last one.
    EXPECT_EQ(step.reply, QByteArray("421-busy\r\n421 try later\r\n"));
    // The session does not count as opened when the refusal comes in reply to HELO.
    EXPECT_FALSE(protocol.opened());
}

TEST(SmtpProtocol, ExtensionsAndCredentialsReadFromTables) {
    // Keywords match regardless of case and extra spaces, and the "AUTH=LOGIN" form is read too.
    // LOGIN, offered twice, appears once in the expected list, in order of first offer.
    const QByteArray reply = "250-mail.example.org hello\r\n250-SIZE 1000\r\n250-auth login  plain\r\n"
                             "250-STARTTLS\r\n250 AUTH=LOGIN\r\n";
    EXPECT_EQ(Smtp::offeredAuthMechanisms(reply), QStringList({"LOGIN", "PLAIN"}));
    EXPECT_TRUE(Smtp::offersExtension(reply, "STARTTLS"));
    EXPECT_TRUE(Smtp::offersExtension(reply, "SIZE"));
    EXPECT_FALSE(Smtp::offersExtension(reply, "8BITMIME"));
    // An extension matches only as a whole word, so STARTTLSX does not count as STARTTLS.
    EXPECT_FALSE(Smtp::offersExtension("250 STARTTLSX\r\n", "STARTTLS"));
    EXPECT_EQ(Smtp::offeredAuthMechanisms("250 hello\r\n"), QStringList());
    // RFC 4616's example, and a login outside ASCII in UTF-8.
    EXPECT_EQ(Smtp::plainCredentials(QStringLiteral("tim"), QStringLiteral("tanstaaftanstaaf")),
              QByteArray("AHRpbQB0YW5zdGFhZnRhbnN0YWFm"));
    // PLAIN encodes NUL, login, NUL, password in UTF-8. "é" takes two bytes, so the decoded result
    // is 7 bytes long.
    EXPECT_EQ(QByteArray::fromBase64(Smtp::plainCredentials(QStringLiteral("zoé"), QStringLiteral("p"))),
              QByteArray("\0zo\xc3\xa9\0p", 7));
}

} // namespace
