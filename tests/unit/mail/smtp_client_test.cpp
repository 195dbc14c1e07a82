/*
 * Runs SmtpSession against local scripted servers and against a receiving sink, and checks what
 * each send reports, the text shown to the user and the exact commands the server received.
 * sendThrough builds a real message with outgoingMessage, starts a session and turns the event
 * loop until finished fires, then checks that it fired once and not from inside start(). Around
 * each misbehaving server, a Watch measures how long the event loop went unserved and how much
 * peak memory grew, so a stalling or flooding server must neither freeze the program nor fill its
 * memory. Timeouts are real time, so the scenarios wait on the clock.
 */
#include "mail/outgoing_message.h"
#include "mail/send_result_text.h"
#include "mail/smtp_session.h"

#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <ctime>

using namespace glanzer;

namespace {

using TestTools::spinUntil;

using namespace std::chrono_literals;

// Every scripted server and the sink listen on the loopback address.
const QString host = QStringLiteral("127.0.0.1");
const QString sender = QStringLiteral("moi@example.org");

// Transcript lines are the received command with a "C: " prefix; HELO carries the local host name,
// the same one passed to outgoingMessage.
QString helo() {
    return QStringLiteral("C: HELO ") + QHostInfo::localHostName();
}

// opened comes from session.opened(), sent is true only when a result arrived and succeeded, and
// error is the French text or "no outcome" when none arrived.
struct Outcome {
    bool opened = false;
    bool sent = false;
    QString error;
};

// Only the server, sender, port and idle timeout are set; everything else keeps its MailSettings
// default.
MailSettings settingsFor(quint16 port, std::chrono::milliseconds timeout = 10s) {
    MailSettings settings;
    settings.smtpServer = host;
    settings.senderAddress = sender;
    settings.port = port;
    settings.idleTimeout = timeout;
    return settings;
}

// One session for one message, run until it has finished.
Outcome sendThrough(const MailSettings& settings, const QStringList& recipients,
                    const QString& body = QStringLiteral("Bonjour")) {
    // The draft has a fixed subject and the given body; its last field is left empty.
    const MailDraft draft{recipients, QStringLiteral("Objet"), body, {}};
    SmtpSession session(settings, recipients,
                        outgoingMessage(settings.senderAddress, draft, QDateTime::currentDateTime(),
                                        QHostInfo::localHostName())
                            .text);
    std::optional<SendResult> result;
    int reports = 0;
    // Counts the reports, so that a second finished can be caught.
    QObject::connect(&session, &SmtpSession::finished, [&](const SendResult& r) {
        result = r;
        ++reports;
    });
    session.start();
    // The result must arrive through the event loop, never synchronously within start().
    EXPECT_FALSE(result.has_value()) << "told from inside start()";
    // Turns the event loop until the result is set, with 120000 given as the limit.
    EXPECT_TRUE(spinUntil([&] { return result.has_value(); }, 120000));
    Outcome o;
    o.opened = session.opened();
    o.sent = result && result->succeeded();
    o.error = result ? SendResultText::message(*result, nullptr) : QStringLiteral("no outcome");
    // Told once, and nothing after.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    EXPECT_FALSE(session.isRunning());
    return o;
}

Outcome sendThrough(quint16 port, const QStringList& recipients,
                    const QString& body = QStringLiteral("Bonjour"),
                    std::chrono::milliseconds timeout = 10s) {
    return sendThrough(settingsFor(port, timeout), recipients, body);
}

// How the program fares while a send runs: how long its event loop went without serving a 5 ms
// timer, at worst, in processor time (busy) and in time on the clock (busy or waiting), and how
// much the process's peak resident memory grew.
class Watch {
public:
    // Only Linux has these /proc files; if clear_refs cannot be opened, the peak is not reset and
    // the growth is measured from its earlier value.
    Watch() {
        // "5" resets the peak to the present size.
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5");
        clear.close();
        m_startKiB = peakKiB();
        // Every 5 ms tick records the gap since the last tick, both on the clock and in thread
        // processor time; a long gap means the loop was held by something else.
        m_tick.setInterval(interval);
        QObject::connect(&m_tick, &QTimer::timeout, [this] {
            // restart() returns the milliseconds since the previous tick and starts the next
            // measurement.
            m_worstWait = std::max(m_worstWait, std::chrono::milliseconds(m_sinceTick.restart()));
            const std::chrono::nanoseconds now = threadTime();
            m_worstBusy = std::max(m_worstBusy, now - m_lastThreadTime);
            m_lastThreadTime = now;
        });
        m_sinceTick.start();
        m_lastThreadTime = threadTime();
        m_tick.start();
    }
    std::chrono::milliseconds longestBusy() const {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_worstBusy);
    }
    std::chrono::milliseconds longestWait() const { return m_worstWait; }
    qint64 peakGrowthKiB() const { return peakKiB() - m_startKiB; }

private:
    // VmHWM is the peak resident size; a line reads like "VmHWM:   1234 kB", so the first word
    // after the label is the number of KiB. An unreadable file gives 0.
    static qint64 peakKiB() {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').front().toLongLong();
        return 0;
    }

    // The processor time of this thread, the one of the event loop: a machine busy with other
    // work makes the loop late on the clock, never busier.
    static std::chrono::nanoseconds threadTime() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        // Converts the thread clock's seconds and nanoseconds into one duration.
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    }

    static constexpr std::chrono::milliseconds interval{5};
    QTimer m_tick;
    QElapsedTimer m_sinceTick;
    std::chrono::milliseconds m_worstWait{0};
    std::chrono::nanoseconds m_worstBusy{0};
    std::chrono::nanoseconds m_lastThreadTime{0};
    qint64 m_startKiB = 0;
};

// The longest the event loop may stay busy; the sanitizers make every step several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::chrono::milliseconds longestBusyLoop{500};
#else
// Compared with longestBusy(): processor time the loop may spend between two ticks.
constexpr std::chrono::milliseconds longestBusyLoop{100};
#endif
// The longest it may go unserved on the clock: less than the two seconds of silence a waiting
// send would sit through, far more than a loaded machine keeps a process waiting for a core.
constexpr std::chrono::milliseconds longestUnserved{1500};
// A flood of 64 MiB must not be kept.
constexpr qint64 largestPeakGrowthKiB = 16 * 1024;

// Each scenario name picks the server's behaviour. When the greeting or HELO is refused, or the
// server stalls or floods before that, nothing is opened and no QUIT follows; once MAIL FROM has
// gone, a refusal is answered with QUIT. A dropped connection or a silent server gets no QUIT.
TEST(SmtpClient, MisbehavingServersGiveTheirErrorTextAndTheExactTranscriptWithoutHoldingTheProgram) {
    // The quoted host and a period, as the texts end; tooLong drops the period to put its own
    // wording after the name.
    const QString served = QStringLiteral("\"127.0.0.1\".");
    const QString timedOut = QStringLiteral(
        "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet.");
    const QString tooLong = QStringLiteral("Le serveur SMTP ") + served.chopped(1) +
                            QStringLiteral(" a envoyé une réponse trop longue : la connexion a été fermée.");
    // The commands of a send up to DATA, for the cases that fail in the data phase.
    const QStringList toData = {helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: DATA"};
    // The message lines: 20 with one recipient, one more per further recipient (To header).
    const auto okData = [](int lines) {
        // The server records the message itself as a single "<data N lines>" line.
        return QStringList{"C: DATA", QStringLiteral("C: <data %1 lines>").arg(lines)};
    };
    struct Case {
        const char* scenario;
        QStringList recipients;
        bool opened;
        bool sent;
        QString error;
        QStringList transcript; // before the message lines, which are checked elsewhere
    };
    const Case cases[] = {
        {"greeting554",
         {"a@x"},
         false,
         false,
         "554- Impossible de se connecter au serveur SMTP" + served,
         {}},
        {"greeting421_bytewise",
         {"a@x"},
         false,
         false,
         "421- Impossible de se connecter au serveur SMTP" + served,
         {}},
        {"helo501_multiline",
         {"a@x"},
         false,
         false,
         "501- Connexion refusée par le serveur SMTP" + served,
         {helo()}},
        {"garbage_helo",
         {"a@x"},
         false,
         false,
         QStringLiteral("\u0080\u0081\u00fe- Connexion refusée par le serveur SMTP") + served,
         {helo()}},
        {"mail553",
         {"a@x"},
         true,
         false,
         "553- Votre adresse mail n'est pas reconnu par le serveur SMTP " + served,
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: QUIT"}},
        {"mail451_bytewise",
         {"a@x"},
         true,
         false,
         "451- Votre adresse mail n'est pas reconnu par le serveur SMTP " + served,
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: QUIT"}},
        {"rcpt452",
         {"a@x", "b@y"},
         true,
         false,
         "452- Adresse mail de  \"a@x\" non reconnu par le serveur SMTP " + served,
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: QUIT"}},
        {"rcpt550second",
         {"a@x", "b@y"},
         true,
         false,
         "550- Adresse mail de  \"b@y\" non reconnu par le serveur SMTP " + served,
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>", "C: QUIT"}},
        {"data503",
         {"a@x"},
         true,
         false,
         QStringLiteral("503- Erreur lors de l'envoi de l'en-tête du mail."),
         toData + QStringList{"C: QUIT"}},
        {"drop_in_data",
         {"a@x"},
         true,
         false,
         QStringLiteral("La connexion avec le serveur SMTP a été interrompue."),
         toData},
        {"end552_multiline",
         {"a@x"},
         true,
         false,
         QStringLiteral("552- Erreur lors de l'envoie du contenu du mail."),
         toData + QStringList{"C: <data 20 lines>", "C: QUIT"}},
        {"silent_after_data", {"a@x"}, true, false, timedOut, toData + QStringList{"C: <data 20 lines>"}},
        {"trickle_greeting", {"a@x"}, false, false, timedOut, {}},
        {"flood_without_line_feed", {"a@x"}, false, false, tooLong, {}},
        {"flood_of_lines", {"a@x"}, false, false, tooLong, {}},
        {"multiline_greeting",
         {"a@x"},
         true,
         true,
         QString(),
         QStringList{helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>"} + okData(20)},
        {"split_reply",
         {"a@x", "b@y", "c@z"},
         true,
         true,
         QString(),
         QStringList{helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>",
                     "C: RCPT TO:<c@z>"} +
             okData(22)},
        {"bytewise",
         {"a@x"},
         true,
         true,
         QString(),
         QStringList{helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>"} + okData(20)},
    };
    // The TLS library loads with the program's first socket, once: not a send's doing.
    ASSERT_TRUE(QSslSocket::supportsSsl());
    // A new server for each case, so no transcript or connection state carries over.
    for (const Case& c : cases) {
        ScriptedServer server(QLatin1String(c.scenario));
        // Two seconds without traffic, four for the whole of a small message.
        MailSettings settings = settingsFor(server.port(), 2s);
        // sendTimeout bounds the whole send, while the two seconds above bound each silence.
        settings.sendTimeout = 4s;
        Outcome o;
        {
            // The Watch starts just before the send and is read right after it, so it measures
            // that send only.
            const Watch watch;
            o = sendThrough(settings, c.recipients);
            EXPECT_LE(watch.longestBusy(), longestBusyLoop) << c.scenario;
            EXPECT_LE(watch.longestWait(), longestUnserved) << c.scenario;
            EXPECT_LE(watch.peakGrowthKiB(), largestPeakGrowthKiB) << c.scenario;
        }
        EXPECT_EQ(o.opened, c.opened) << c.scenario;
        EXPECT_EQ(o.sent, c.sent) << c.scenario;
        EXPECT_EQ(o.error, c.error) << c.scenario;
        QStringList commands;
        // "D: " lines are the message data and are left out; only the commands are compared.
        for (const QString& line : server.transcript())
            if (!line.startsWith(u"D: "))
                commands << line;
        // A successful send ends with QUIT, which the expected transcripts leave out.
        if (c.sent)
            EXPECT_EQ(commands, c.transcript + QStringList{"C: QUIT"}) << c.scenario;
        else
            EXPECT_EQ(commands, c.transcript) << c.scenario;
    }
}

// Once the message has been accepted, a server that closes without waiting for QUIT does not turn
// the send into a failure.
TEST(SmtpClient, AServerThatHangsUpOnceItHasTheMessageLeavesTheSendASuccess) {
    ScriptedServer server(QStringLiteral("accept_and_close"));
    const Outcome o = sendThrough(server.port(), {"a@x"});
    EXPECT_TRUE(o.sent);
    EXPECT_EQ(o.error, QString());
    EXPECT_TRUE(server.transcript().contains(QStringLiteral("C: <data 20 lines>")));
}

// A login makes the session use EHLO. When STARTTLS or a known AUTH method is missing, refused or
// never answered, the session stops before any credentials go out.
TEST(SmtpClient, ExtendedSessionsThatCannotGoOnSendNoPasswordAndSayWhy) {
    const QString ehlo = QStringLiteral("C: EHLO ") + QHostInfo::localHostName();
    const QString server = QStringLiteral("\"127.0.0.1\"");
    struct Case {
        const char* scenario;
        MailSecurity security;
        QString error;
        QStringList transcript;
    };
    const Case cases[] = {
        {"ehlo_without_starttls",
         MailSecurity::StartTls,
         "Le serveur SMTP " + server + " ne propose pas STARTTLS : rien n'a été envoyé.",
         {ehlo}},
        {"ehlo_without_auth",
         MailSecurity::None,
         "Le serveur SMTP " + server +
             " ne propose aucune méthode de connexion que Glanzer connaisse (PLAIN, LOGIN) : le mot de passe "
             "n'a pas été envoyé.",
         {ehlo}},
        {"ehlo502", MailSecurity::None, "502- Le serveur SMTP " + server + " a refusé EHLO.", {ehlo}},
        {"starttls454",
         MailSecurity::StartTls,
         "454- Le serveur SMTP " + server + " a refusé STARTTLS : rien n'a été envoyé.",
         {ehlo, "C: STARTTLS"}},
        // The handshake that never ends is bounded by the idle timeout.
        {"starttls_then_silence",
         MailSecurity::StartTls,
         QStringLiteral(
             "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet."),
         {ehlo, "C: STARTTLS"}},
    };
    for (const Case& c : cases) {
        ScriptedServer scripted(QLatin1String(c.scenario));
        MailSettings settings = settingsFor(scripted.port(), 2s);
        settings.security = c.security;
        settings.login = QStringLiteral("tester");
        settings.password = QStringLiteral("s3cret-Pa55");
        const Outcome o = sendThrough(settings, {"a@x"});
        EXPECT_FALSE(o.opened) << c.scenario;
        EXPECT_EQ(o.error, c.error) << c.scenario;
        const QStringList transcript = scripted.transcript();
        // Only the start of the transcript is fixed; what the session sends after it is not
        // compared.
        EXPECT_EQ(transcript.mid(0, c.transcript.size()), c.transcript) << c.scenario;
        // Neither the password nor its Base64 ever left, whatever followed.
        const QString all = transcript.join(u'\n');
        // Neither an AUTH command nor the Base64 credentials for this login and password may
        // appear anywhere in the transcript.
        EXPECT_FALSE(all.contains(QStringLiteral("AUTH"))) << c.scenario;
        EXPECT_FALSE(all.contains(QString::fromLatin1(
            Smtp::plainCredentials(QStringLiteral("tester"), QStringLiteral("s3cret-Pa55")))))
            << c.scenario;
    }
}

TEST(SmtpClient, ARefusedGreetingOrHeloClosesTheConnectionAtOnce) {
    for (const char* scenario : {"greeting554", "helo501_multiline"}) {
        ScriptedServer server{QLatin1String(scenario)};
        // The session is still alive while the wait below runs, so the server can only see the end
        // of the connection if the session closes it itself.
        SmtpSession session(settingsFor(server.port()), {"a@x"}, "Subject: x\r\n\r\nx\r\n");
        bool finished = false;
        QObject::connect(&session, &SmtpSession::finished, [&] { finished = true; });
        session.start();
        ASSERT_TRUE(spinUntil([&] { return finished; }, 30000)) << scenario;
        EXPECT_FALSE(session.opened()) << scenario;
        // The session still exists: only its own close can end the server's wait.
        EXPECT_TRUE(spinUntil([&] { return server.hasEnded(); }, 5000)) << scenario;
    }
}

TEST(SmtpClient, TheWholeSendDeadlineGrowsWithTheMessage) {
    // About 330 kB read at 128 KiB/s: some 2.5 s, far more than one second, far less than one
    // second plus the 5 s the message takes at 64 KiB/s.
    ScriptedServer server(QStringLiteral("slow_reader"));
    // The idle timeout keeps its 10 s; only the whole-send deadline is cut to one second.
    MailSettings settings = settingsFor(server.port());
    settings.sendTimeout = 1s;
    // 4700 lines of 71 characters, some 330 kB before encoding, as the comment above reckons.
    const QString body = QString(QString(70, u'x') + u'\n').repeated(4700);
    const Outcome o = sendThrough(settings, {"a@x"}, body);
    EXPECT_TRUE(o.sent) << o.error.toStdString();
}

TEST(SmtpClient, ASilentServerEndsTheWaitAtTheTimeout) {
    ScriptedServer server(QStringLiteral("silent"));
    // A 300 ms idle timeout: the server accepts the connection but never greets, so no command is
    // sent.
    const Outcome o = sendThrough(server.port(), {"a@x"}, QStringLiteral("x"), 300ms);
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.error,
              QStringLiteral("Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou "
                             "internet."));
    EXPECT_TRUE(server.transcript().isEmpty());
}

TEST(SmtpClient, NoServerNameAnUnknownHostAndARefusedConnectionFail) {
    // Without a server name, the send fails before any connection.
    const Outcome noName = sendThrough(MailSettings(), {"a@x"});
    EXPECT_FALSE(noName.opened);
    EXPECT_EQ(noName.error,
              QStringLiteral("Aucun serveur SMTP n'est indiqué : indiquez-le dans les Options."));

    // A name that never resolves (RFC 6761), on the default port.
    MailSettings invalid;
    // The .invalid top-level domain never resolves.
    invalid.smtpServer = QStringLiteral("glanzer-test.invalid");
    invalid.idleTimeout = 30s;
    const Outcome unknown = sendThrough(invalid, {"a@x"});
    EXPECT_FALSE(unknown.opened);
    EXPECT_EQ(unknown.error,
              QStringLiteral("Impossible de se connecter au serveur SMTP\"glanzer-test.invalid\"."));

    // A port nobody listens on: reserve one, then free it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const Outcome o = sendThrough(port, {"a@x"});
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.error,
              QStringLiteral("Connexion refusée par le serveur \"127.0.0.1\" sur le port %1.").arg(port));
}

TEST(SmtpClient, ControlCharactersInAddressesAreRefusedBeforeAnyCommand) {
    ScriptedServer server(QStringLiteral("ok"));
    // The recipient contains CRLF and a second RCPT command.
    const Outcome o = sendThrough(settingsFor(server.port()), {"a@x>\r\nRCPT TO:<evil@y"});
    // The greeting and HELO have already passed when the address is checked, so the session counts
    // as opened but sends neither MAIL FROM nor RCPT, only QUIT.
    EXPECT_TRUE(o.opened);
    EXPECT_FALSE(o.sent);
    EXPECT_FALSE(o.error.isEmpty());
    EXPECT_EQ(server.transcript(), QStringList({helo(), "C: QUIT"}));
}

TEST(SmtpClient, CancelDropsTheConnectionAndEndsTheSessionAsCancelled) {
    // Silent once it has the message: only the cancel can end this session in time.
    ScriptedServer server(QStringLiteral("silent_after_data"));
    SmtpSession session(settingsFor(server.port(), 60s), {"a@x"}, "Subject: x\r\n\r\nx\r\n");
    std::optional<SendResult> result;
    QObject::connect(&session, &SmtpSession::finished, [&](const SendResult& r) { result = r; });
    // Cancelled from inside its own signal, as the message starts to go.
    QObject::connect(&session, &SmtpSession::progressed, [&] { session.cancel(); });
    session.start();
    // The 60 s idle timeout is far beyond the 5000 given here, so only the cancel can finish the
    // session in time.
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->failure, SendFailure::Cancelled);
    EXPECT_EQ(SendResultText::message(*result, nullptr), QStringLiteral("L'envoi a été annulé."));
    EXPECT_TRUE(spinUntil([&] { return server.hasEnded(); }, 5000));
    // A cancel after the end changes nothing.
    session.cancel();
    QCoreApplication::processEvents();
    EXPECT_EQ(result->failure, SendFailure::Cancelled);
}

TEST(SmtpClient, AiosmtpdReceivesTheMessageWithOneAndThreeRecipients) {
    // The sink keeps each message it receives, numbered from 1 in the order of arrival, and
    // reports its fields as JSON.
    SmtpSink sink;
    // Lines that begin with dots, including one that is a lone ".", test that dot-stuffing on the
    // way out is undone on the receiving side.
    const QString body = QStringLiteral("Bonjour,\r\n.ligne avec un point\r\n..deux\r\n.\r\nfin");
    EXPECT_TRUE(sendThrough(sink.port(), {"a@x.org"}, body).sent);
    EXPECT_TRUE(sendThrough(sink.port(), {"a@x.org", "b@y.org", "c@z.org"}, body).sent);

    const QJsonObject one = sink.message(1);
    EXPECT_EQ(one["rcpt_tos"].toArray(), QJsonArray({"a@x.org"}));
    const QJsonObject three = sink.message(2);
    EXPECT_EQ(three["rcpt_tos"].toArray(), QJsonArray({"a@x.org", "b@y.org", "c@z.org"}));
    EXPECT_EQ(three["to"].toArray(), QJsonArray({"a@x.org", "b@y.org", "c@z.org"}));
    EXPECT_EQ(three["mail_from"].toString(), sender);
    EXPECT_EQ(three["content_type"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(three["subject"].toString(), QStringLiteral("Objet"));
    // The lines starting with "." arrive as they were typed.
    EXPECT_TRUE(sink.raw(2).contains("\r\n\r\nBonjour,\r\n.ligne avec un point\r\n..deux\r\n.\r\nfin\r\n"));
}

} // namespace

namespace {

// The subject mixes several scripts and an emoji, and must come back from the sink's parser
// exactly as given.
TEST(SmtpClient, AiosmtpdReceivesSubjectAndBodyInAnyScriptIntact) {
    SmtpSink sink;
    const MailSettings settings = settingsFor(sink.port());
    const QString subject = QStringLiteral("Łódź Привет 😀 日本");
    const QString body = QStringLiteral("Zażółć gęślą jaźń — Привет");
    const MailDraft draft{{QStringLiteral("a@x.org")}, subject, body, {}};
    SmtpSession session(
        settings, draft.recipients,
        outgoingMessage(sender, draft, QDateTime::currentDateTime(), QHostInfo::localHostName()).text);
    std::optional<SendResult> result;
    QObject::connect(&session, &SmtpSession::finished, [&](const SendResult& r) { result = r; });
    session.start();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 120000));
    EXPECT_TRUE(result->succeeded());

    const QJsonObject received = sink.message(1);
    EXPECT_EQ(received["subject"].toString(), subject);
    const QJsonArray parts = received["parts"].toArray();
    ASSERT_FALSE(parts.isEmpty());
    EXPECT_EQ(parts[0].toObject()["content_type"].toString(), QStringLiteral("text/plain"));
    // The text part is expected to be the body followed by two CRLF.
    EXPECT_EQ(parts[0].toObject()["text"].toString(), body + QStringLiteral("\r\n\r\n"));
    // An empty defects list means the sink's parser found nothing malformed in the message.
    EXPECT_EQ(received["defects"].toArray(), QJsonArray());
}

} // namespace
