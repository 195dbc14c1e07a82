/*
 * Drives CaptureSend end to end against local SMTP peers from the test support code. SmtpSink
 * accepts messages and reports each one parsed as JSON or as raw data. ScriptedServer plays a
 * named failure scenario and keeps a transcript. run() starts one send and spins the event loop
 * until finished reports, and sendCapture() turns that result into the text the user sees. Each
 * Workflow test inherits MailFixture, whose TMPDIR redirection lets leftovers() show any temporary
 * file the workflow kept. The checks cover the delivered message, every failure sentence with the
 * SMTP commands sent, refusals made before connecting, and cancellation.
 */
#include "lang/windows1252.h"
#include "mail/send_result_text.h"
#include "mail/send_workflow.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"

#include "tests/support/test_env.h"
#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"
#include "tests/widgets/mail/mail_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

using namespace glanzer;

namespace {

using TestTools::spinUntil;

using namespace std::chrono_literals;

// One send of the capture, run until it has finished.
SendResult run(const MailSettings& settings, const MailDraft& draft, const QImage& picture,
               const QString& name) {
    // The send lives only for this call, so the lambda's references to result and reports stay
    // valid whenever it can fire.
    CaptureSend send(settings, draft, picture, name);
    std::optional<SendResult> result;
    // Counts reports, so a second finished signal fails the test even if it arrives after the
    // result is set.
    int reports = 0;
    QObject::connect(&send, &CaptureSend::finished, [&](const SendResult& r) {
        result = r;
        ++reports;
    });
    send.start();
    // The connection is made before start(), so a report sent synchronously from inside it would
    // be caught here; finished must come from the event loop.
    EXPECT_FALSE(result.has_value()) << "told from inside start()";
    // Waits up to 120000 ms. On a timeout result stays empty and a default SendResult is returned,
    // so later expectations fail instead of crashing.
    EXPECT_TRUE(spinUntil([&] { return result.has_value(); }, 120000));
    // One more pass lets any queued duplicate report arrive before reports is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 1);
    return result.value_or(SendResult{});
}

// The same, as the text the user is shown: empty on success.
QString sendCapture(const MailSettings& settings, const MailDraft& draft, const QImage& picture,
                    const QString& name) {
    // Tests compare this text verbatim, so any change of wording in SendResultText shows up here.
    return SendResultText::message(run(settings, draft, picture, name), nullptr);
}

// Each case maps the text of the recipients box, with lines joined by CRLF, to the exact list
// expected. Blank and whitespace-only lines disappear, and the expected lists fix where
// surrounding spaces are kept.
TEST(SendWorkflow, SplitRecipients) {
    const struct {
        QString text;
        QStringList recipients;
    } cases[] = {
        {"", {}},
        {"a@x", {"a@x"}},
        {"a@x\r\nb@y", {"a@x", "b@y"}},
        {"   \r\nb@y", {"b@y"}},
        {"  a@x  \r\n  b@y  ", {"  a@x  ", "b@y"}},
        {"\r\n\r\n  \r\n", {}},
        {"a@x\r\n\r\nc@z\r\n", {"a@x", "c@z"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitRecipients(c.text), c.recipients) << c.text.toStdString();
}

// Gives the tests below MailFixture's capture, settings() and leftovers() under one suite name.
class Workflow : public MailFixture {};

TEST_F(Workflow, TheCaptureArrivesAsAJpegAttachmentAndEverythingIsCleanedUp) {
    SmtpSink sink;
    // The empty middle line must be dropped, so exactly two RCPT addresses reach the sink. The
    // body line starting with a dot exercises SMTP transparency.
    const MailDraft draft{splitRecipients(QStringLiteral("a@x.org\r\n\r\nb@y.org")),
                          QStringLiteral("Voilà l'écran"),
                          QStringLiteral("Bonjour,\n.point en tête\nfin"),
                          {}};
    // An empty string means success. On failure the sink would hold no message 1.
    EXPECT_EQ(sendCapture(settings(sink.port()), draft, picture, QStringLiteral("ecran")), QString());

    // The sink numbers messages from 1, in the order it received them.
    const QJsonObject m = sink.message(1);
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"a@x.org", "b@y.org"}));
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Voilà l'écran"));
    EXPECT_EQ(m["content_type"].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(m["defects"].toArray(), QJsonArray());
    const QJsonArray parts = m["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    // The text part decodes to the body in Windows-1252, with LF turned into CRLF, the leading dot
    // single again, and two CRLFs at the end.
    EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject()["payload"].toString().toLatin1()),
              QByteArray("Bonjour,\r\n.point en t\xea"
                         "te\r\nfin\r\n\r\n"));
    const QJsonObject attachment = parts[1].toObject();
    EXPECT_EQ(attachment["filename"].toString(), QStringLiteral("ecran.jpg"));
    EXPECT_EQ(attachment["content_type"].toString(), QStringLiteral("image/jpeg"));
    // Python parses both fields: a date it could not read, or no Message-ID, is null.
    EXPECT_FALSE(m["date"].toString().isEmpty());
    // The identifier's domain is the domain of the fixture's sender address.
    EXPECT_TRUE(m["message_id"].toString().endsWith(QStringLiteral("@example.org>")))
        << m["message_id"].toString().toStdString();

    // The bytes are those the JPEG writer gives for the capture.
    QTemporaryDir own(TestEnv::binDir() + QStringLiteral("/mail-reference-XXXXXX"));
    // The reference is written under the build directory rather than the fixture's folder, so it
    // cannot count as a leftover. Byte equality below requires that the workflow writes the JPEG
    // at quality 90.
    DibImage dib;
    ASSERT_TRUE(dib.createFrom(picture));
    JpegWriter::write(dib, own.filePath(QStringLiteral("ref.jpg")), 90);
    QFile ref(own.filePath(QStringLiteral("ref.jpg")));
    ASSERT_TRUE(ref.open(QIODevice::ReadOnly));
    const QByteArray jpeg = QByteArray::fromBase64(attachment["payload"].toString().toLatin1());
    EXPECT_EQ(jpeg, ref.readAll());
    // The attachment must also decode, at the capture's 64 by 48 size.
    EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), picture.size());

    // TMPDIR points at the fixture's folder, so any temporary file the workflow used and kept
    // would be listed here.
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(Workflow, AwkwardSubjectsAndBodiesArriveWhole) {
    // The body is laid out as a MIME boundary line followed by the headers of an executable
    // attachment. The two-part and no-defect checks below show that it stays inside the text part.
    const QString forgedPart = QStringLiteral(
        "Bonjour\n------=_BaliseMIME\nContent-Type: application/octet-stream; name=\"invoice.exe\"\n"
        "Content-Transfer-Encoding: base64\nContent-Disposition: attachment; filename=\"invoice.exe\"\n\n"
        "TVo=\n");
    // The paragraph case is 'Début' followed by 40 copies of a 25-character sentence, a single
    // line of 1000 characters. Together with the long ASCII and non-ASCII subjects, it must arrive
    // whole while no raw line exceeds the SMTP limit checked below.
    const struct {
        const char* what;
        QString subject;
        QString body;
    } cases[] = {
        {"a body line equal to the delimiter", QStringLiteral("Objet"), forgedPart},
        {"a paragraph of 1000 characters", QStringLiteral("Objet"),
         QStringLiteral("Début\n") + QStringLiteral("Un paragraphe très long. ").repeated(40) + u'\n'},
        {"a subject of 980 ASCII characters", QString(980, u's'), QStringLiteral("x")},
        {"a subject of 400 \"é\"", QString(400, u'é'), QStringLiteral("x")},
    };
    // Only a successful case increments this, so message(++received) keeps reading the next stored
    // message after a failed case.
    int received = 0;
    SmtpSink sink;
    for (const auto& c : cases) {
        const MailDraft draft{{"a@x.org"}, c.subject, c.body, {}};
        const QString error = sendCapture(settings(sink.port()), draft, picture, QStringLiteral("ecran"));
        EXPECT_EQ(error, QString()) << c.what;
        if (!error.isEmpty())
            continue;
        const QJsonObject m = sink.message(++received);
        EXPECT_EQ(m["subject"].toString(), c.subject) << c.what;
        EXPECT_EQ(m["defects"].toArray(), QJsonArray()) << c.what;
        const QJsonArray parts = m["parts"].toArray();
        EXPECT_EQ(parts.size(), 2) << c.what;
        if (parts.size() != 2)
            continue;
        // The text part's line breaks as the decoder gives them.
        QByteArray text = QByteArray::fromBase64(parts[0].toObject()["payload"].toString().toLatin1());
        // Line breaks are compared as LF whatever the decoder returns. The body is encoded to
        // Windows-1252 with two line breaks added, as in the first test.
        text.replace("\r\n", "\n");
        EXPECT_EQ(text, Windows1252::encode(c.body) + "\n\n") << c.what;
        const QJsonObject attachment = parts[1].toObject();
        EXPECT_EQ(attachment["filename"].toString(), QStringLiteral("ecran.jpg")) << c.what;
        const QByteArray jpeg = QByteArray::fromBase64(attachment["payload"].toString().toLatin1());
        EXPECT_EQ(QImage::fromData(jpeg, "JPEG").size(), picture.size()) << c.what;
        // This is checked on the raw data, so long body lines and subjects must have been split
        // somewhere before sending.
        for (const QByteArray& line : sink.raw(received).split('\n'))
            EXPECT_LE(line.size(), 999) << c.what; // 998 and the CR
    }
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Workflow, EveryFailureIsReportedAndLeavesNoFile) {
    // Each error caused by a server reply ends with the server's address in quotes.
    const QString served = QStringLiteral("\"127.0.0.1\".");
    // The client is expected to greet with HELO and this machine's host name.
    const QString helo = QStringLiteral("C: HELO ") + QHostInfo::localHostName();
    // Each scenario pairs the exact sentence shown to the user with the commands the server saw.
    // After a refused MAIL, RCPT or DATA the client still sends QUIT. A connection dropped during
    // DATA leaves no QUIT, and a server that never answers sees no command at all.
    const struct {
        const char* scenario;
        QString error;
        QStringList commands;
    } cases[] = {
        {"greeting554", "554- Impossible de se connecter au serveur SMTP" + served, {}},
        {"mail553",
         "553- Votre adresse mail n'est pas reconnu par le serveur SMTP " + served,
         {helo, "C: MAIL FROM:<moi@example.org>", "C: QUIT"}},
        {"rcpt550second",
         "550- Adresse mail de  \"b@y\" non reconnu par le serveur SMTP " + served,
         {helo, "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>", "C: QUIT"}},
        {"data503",
         QStringLiteral("503- Erreur lors de l'envoi de l'en-tête du mail."),
         {helo, "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>", "C: DATA",
          "C: QUIT"}},
        {"drop_in_data",
         QStringLiteral("La connexion avec le serveur SMTP a été interrompue."),
         {helo, "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>", "C: DATA"}},
        {"silent",
         QStringLiteral(
             "Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou internet."),
         {}},
    };
    for (const auto& c : cases) {
        ScriptedServer server(QLatin1String(c.scenario));
        const MailDraft draft{{"a@x", "b@y"}, QString(), QStringLiteral("corps"), {}};
        // The 500 ms idle timeout keeps the silent scenario short.
        EXPECT_EQ(sendCapture(settings(server.port(), 500ms), draft, picture, QStringLiteral("ecran")),
                  c.error)
            << c.scenario;
        QStringList commands;
        // Only client lines are kept, without the message data itself, so the list is the SMTP
        // dialogue.
        for (const QString& line : server.transcript())
            if (line.startsWith(u"C: ") && !line.startsWith(u"C: <data"))
                commands << line;
        EXPECT_EQ(commands, c.commands) << c.scenario;
        EXPECT_TRUE(leftovers().isEmpty()) << c.scenario;
    }
}

TEST_F(Workflow, UnsafeOrMissingFieldsAreRefusedBeforeAnythingIsWritten) {
    // A listening server that must see no connection: one would show as a pending one.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    // Names with path separators, a colon, a quote or a line break are refused. So are a sender
    // whose CRLF would inject an RCPT command and recipients holding a bare LF or a tab. Each
    // error must begin with the given words.
    const struct {
        QString name;
        QString sender;
        QString recipients;
        const char* startOfError;
    } cases[] = {
        {"", "moi@example.org", "a@x", "Entrez le nom de la capture"},
        {"a/b", "moi@example.org", "a@x", "Le nom de la capture ne peut contenir"},
        {"a\\b", "moi@example.org", "a@x", "Le nom de la capture ne peut contenir"},
        {"c:d", "moi@example.org", "a@x", "Le nom de la capture ne peut contenir"},
        {"x\"y", "moi@example.org", "a@x", "Le nom de la capture ne peut contenir"},
        {"x\ny", "moi@example.org", "a@x", "Le nom de la capture ne peut contenir"},
        {"ecran", "moi@example.org>\r\nRCPT TO:<e@v", "a@x", "L'adresse de l'expéditeur contient"},
        {"ecran", "moi@example.org", "a@x\r\nb\n@y", "Une adresse de destinataire contient"},
        {"ecran", "moi@example.org", "a@x\r\nb\t@y", "Une adresse de destinataire contient"},
    };
    for (const auto& c : cases) {
        // settings() reads senderAddress, so changing the member changes the sender for this case.
        // The member is restored after the loop.
        senderAddress = c.sender;
        const MailDraft draft{splitRecipients(c.recipients), QString(), QString(), {}};
        const QString error = sendCapture(settings(server.serverPort()), draft, picture, c.name);
        EXPECT_TRUE(error.startsWith(QString::fromUtf8(c.startOfError))) << error.toStdString();
        // Lets any connection attempt reach the listening server before the check.
        QCoreApplication::processEvents();
        EXPECT_FALSE(server.hasPendingConnections()) << c.name.toStdString();
        EXPECT_TRUE(leftovers().isEmpty());
    }
    senderAddress = QStringLiteral("moi@example.org");
    // 256 lines give 256 recipients, one over the limit of 255 that the message names.
    const MailDraft tooMany{
        splitRecipients(QString(QStringLiteral("a@x\r\n")).repeated(256)), QString(), QString(), {}};
    EXPECT_EQ(sendCapture(settings(server.serverPort()), tooMany, picture, QStringLiteral("ecran")),
              QStringLiteral("Un mail ne peut avoir plus de 255 destinataires."));
}

TEST_F(Workflow, ANonAsciiNameArrivesDecodedAndANameTooLongForAFileIsToldInFrench) {
    SmtpSink sink;
    const MailDraft draft{{"a@x"}, QStringLiteral("Objet"), QStringLiteral("Texte"), {}};
    // The name holds accents and an apostrophe. The sink reports the filename in decoded form.
    ASSERT_EQ(sendCapture(settings(sink.port()), draft, picture, QStringLiteral("Écran d'été")), QString());
    const QJsonObject m = sink.message(1);
    const QJsonObject attachment = m["parts"].toArray().at(1).toObject();
    EXPECT_EQ(attachment["filename"].toString(), QStringLiteral("Écran d'été.jpg"));
    EXPECT_EQ(m["defects"].toArray(), QJsonArray());

    // No file system takes a name of 300 characters: the writer's failure, told as a sentence.
    const QString longName(300, u'n');
    // The same sink is reused. count() staying at 1 below shows this attempt never reached the
    // server.
    const QString error = sendCapture(settings(sink.port()), draft, picture, longName);
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("La pièce jointe n'a pas pu être enregistrée dans le fichier\n")))
        << error.toStdString();
    EXPECT_TRUE(error.contains(longName + QStringLiteral(".jpg\n\n"))) << error.toStdString();
    // The sentence ends with the system's own text for ENAMETOOLONG, in the local encoding.
    EXPECT_TRUE(error.endsWith(QString::fromLocal8Bit(strerror(ENAMETOOLONG)))) << error.toStdString();
    EXPECT_FALSE(error.contains(QStringLiteral("JPG"))) << error.toStdString();
    EXPECT_EQ(sink.count(), 1);
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

TEST_F(Workflow, AFailedSendKeepsTheWholeMessageAsAMailProgramReadsIt) {
    ScriptedServer server(QStringLiteral("mail553"));
    const MailDraft draft{{"ami@example.net"}, QStringLiteral("Capture"), QStringLiteral("Texte"), {}};
    // run() returns the whole SendResult: the failure kind, the server's code and the composed
    // message.
    const SendResult result = run(settings(server.port()), draft, picture, QStringLiteral("x"));
    EXPECT_EQ(result.failure, SendFailure::SenderRefused);
    EXPECT_EQ(result.code, QByteArray("553"));
    ASSERT_FALSE(result.message.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();

    // The .eml file goes under the build directory, outside the folder that leftovers() inspects.
    QTemporaryDir own(TestEnv::binDir() + QStringLiteral("/mail-unsent-XXXXXX"));
    QFile eml(own.filePath(QStringLiteral("unsent.eml")));
    ASSERT_TRUE(eml.open(QIODevice::WriteOnly));
    eml.write(result.message);
    eml.close();
    // Python's email package with the default policy reads the file as a mail program would and
    // prints eight fields separated by spaces. The subject and the name are single words, so the
    // split below keeps them whole.
    QProcess parse;
    parse.start(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral(
             "import email, email.policy, sys\n"
             "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
             "a = list(m.iter_attachments())[0]\n"
             "print(m['to'], m['subject'], bool(m['date']), bool(m['message-id']), a.get_filename(), "
             "a.get_content_type(), len(a.get_content()), len(m.defects))"),
         eml.fileName()});
    ASSERT_TRUE(parse.waitForFinished(15000));
    // Addressee, subject, date, identifier, the attachment by name and type, its size, no defect.
    const QList<QByteArray> fields = parse.readAllStandardOutput().trimmed().split(' ');
    ASSERT_EQ(fields.size(), 8) << parse.readAllStandardError().toStdString();
    EXPECT_EQ(fields.mid(0, 6),
              QList<QByteArray>({"ami@example.net", "Capture", "True", "True", "x.jpg", "image/jpeg"}));
    // Field 6 is the length of the decoded attachment, and field 7 is the parser's defect count.
    EXPECT_GT(fields[6].toInt(), 0);
    EXPECT_EQ(fields[7], "0");
}

TEST_F(Workflow, ANullCaptureIsReportedWithoutConnecting) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    const MailDraft draft{{"a@x"}, QString(), QString(), {}};
    // A null QImage must give a non-empty error. The event pass and the pending-connection check
    // then show that no connection was tried.
    EXPECT_FALSE(
        sendCapture(settings(server.serverPort()), draft, QImage(), QStringLiteral("ecran")).isEmpty());
    QCoreApplication::processEvents();
    EXPECT_FALSE(server.hasPendingConnections());
    EXPECT_TRUE(leftovers().isEmpty());
}

TEST_F(Workflow, TheResultHoldsTheVeryMessageTheServerReceived) {
    SmtpSink sink;
    // The leading dot is doubled on the wire and undone by the sink, so the raw data can be
    // compared with the composed message.
    const MailDraft draft{{"a@x.org"}, QStringLiteral("Objet"), QStringLiteral(".un point\r\nfin"), {}};
    const SendResult first = run(settings(sink.port()), draft, picture, QStringLiteral("ecran"));
    ASSERT_TRUE(first.succeeded()) << SendResultText::message(first, nullptr).toStdString();
    sink.message(1);
    // The data as the server has it, SMTP transparency undone: Date and Message-ID included,
    // and the line break the end of data begins with.
    EXPECT_EQ(sink.raw(1), first.message + "\r\n");
    // Another send composes another message.
    const SendResult second = run(settings(sink.port()), draft, picture, QStringLiteral("ecran"));
    ASSERT_TRUE(second.succeeded());
    // Settings, draft, picture and name are all the same, so the difference shows the message is
    // composed anew for each send.
    EXPECT_NE(second.message, first.message);
}

TEST_F(Workflow, ACancelEndsTheSendAndLeavesNothing) {
    ScriptedServer server(QStringLiteral("silent"));
    const MailDraft draft{{"a@x"}, QString(), QStringLiteral("corps"), {}};
    // The silent server never answers, and the 60 s timeout far exceeds the 5000 ms wait, so only
    // cancel() can end the send in time.
    CaptureSend send(settings(server.port(), 60s), draft, picture, QStringLiteral("ecran"));
    std::optional<SendResult> result;
    QObject::connect(&send, &CaptureSend::finished, [&](const SendResult& r) { result = r; });
    send.start();
    // The send is still under way when start() returns, so cancel() acts on a running send.
    EXPECT_TRUE(send.isRunning());
    send.cancel();
    ASSERT_TRUE(spinUntil([&] { return result.has_value(); }, 5000));
    EXPECT_EQ(result->failure, SendFailure::Cancelled);
    EXPECT_FALSE(send.isRunning());
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

} // namespace
