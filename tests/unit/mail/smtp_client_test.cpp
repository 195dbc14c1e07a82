#include "mail/smtp_client.h"

#include "tests/unit/mail/smtp_peers.h"

#include <QHostInfo>
#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

const QString host = QStringLiteral("127.0.0.1");
const QString sender = QStringLiteral("moi@example.org");

QString helo() {
    return QStringLiteral("C: HELO ") + QHostInfo::localHostName();
}

struct Outcome {
    bool opened = false;
    bool sent = false;
    QString error;
};

MailSettings settingsFor(quint16 port, std::chrono::milliseconds timeout = 10s) {
    MailSettings settings;
    settings.smtpServer = host;
    settings.senderAddress = sender;
    settings.port = port;
    settings.idleTimeout = timeout;
    return settings;
}

// The workflow's order: open; if it succeeds, send then quit.
Outcome sendThrough(quint16 port, const QStringList& recipients,
                    const QString& body = QStringLiteral("Bonjour"),
                    std::chrono::milliseconds timeout = 10s) {
    SmtpClient client(settingsFor(port, timeout));
    Outcome o;
    o.opened = client.open();
    if (o.opened) {
        o.sent = client.send({recipients, QStringLiteral("Objet"), body, {}});
        client.quit();
    }
    o.error = client.error();
    return o;
}

TEST(SmtpClient, FaultyServersGiveTheirErrorTextAndTheExactTranscript) {
    const QString served = QStringLiteral("\"127.0.0.1\".");
    // The message lines: 18 with one recipient, one more per further recipient (To header).
    const auto okData = [](int lines) {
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
        {"mail553",
         {"a@x"},
         true,
         false,
         "553- Votre adresse mail n'est pas reconnu par le serveur SMTP " + served,
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: QUIT"}},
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
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: DATA", "C: QUIT"}},
        {"drop_in_data",
         {"a@x"},
         true,
         false,
         QStringLiteral("La connexion avec le serveur SMTP a été interrompue."),
         {helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: DATA"}},
        {"multiline_greeting",
         {"a@x"},
         true,
         true,
         QString(),
         QStringList{helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>"} + okData(18)},
        {"split_reply",
         {"a@x", "b@y", "c@z"},
         true,
         true,
         QString(),
         QStringList{helo(), "C: MAIL FROM:<moi@example.org>", "C: RCPT TO:<a@x>", "C: RCPT TO:<b@y>",
                     "C: RCPT TO:<c@z>"} +
             okData(20)},
    };
    for (const Case& c : cases) {
        ScriptedServer server(QLatin1String(c.scenario));
        const Outcome o = sendThrough(server.port(), c.recipients);
        EXPECT_EQ(o.opened, c.opened) << c.scenario;
        EXPECT_EQ(o.sent, c.sent) << c.scenario;
        EXPECT_EQ(o.error, c.error) << c.scenario;
        QStringList commands;
        for (const QString& line : server.transcript())
            if (!line.startsWith(u"D: "))
                commands << line;
        if (c.sent)
            EXPECT_EQ(commands, c.transcript + QStringList{"C: QUIT"}) << c.scenario;
        else
            EXPECT_EQ(commands, c.transcript) << c.scenario;
    }
}

TEST(SmtpClient, ASilentServerEndsTheWaitAtTheTimeout) {
    ScriptedServer server(QStringLiteral("silent"));
    const Outcome o = sendThrough(server.port(), {"a@x"}, QStringLiteral("x"), 300ms);
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.error,
              QStringLiteral("Impossible d'accéder au serveur SMTP.\r\nVérifiez votre connexion réseau ou "
                             "internet."));
    EXPECT_TRUE(server.transcript().isEmpty());
}

TEST(SmtpClient, NoServerNameAnUnknownHostAndARefusedConnectionFail) {
    SmtpClient noName{MailSettings()};
    EXPECT_FALSE(noName.open());
    EXPECT_EQ(noName.error(), QStringLiteral("La connexion avec le serveur SMTP a été interrompue :\"\"."));

    // A name that never resolves (RFC 6761), on the default port.
    MailSettings invalid;
    invalid.smtpServer = QStringLiteral("glanzer-test.invalid");
    invalid.idleTimeout = 30s;
    SmtpClient unknown(invalid);
    EXPECT_FALSE(unknown.open());
    EXPECT_EQ(unknown.error(),
              QStringLiteral("Impossible de se connecter au serveur SMTP\"glanzer-test.invalid\"."));

    // A port nobody listens on: reserve one, then free it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    const Outcome o = sendThrough(port, {"a@x"});
    EXPECT_FALSE(o.opened);
    EXPECT_EQ(o.error, QStringLiteral("Connexion refusée par le serveur \"127.0.0.1\"."));
}

TEST(SmtpClient, ControlCharactersInAddressesAreRefusedBeforeAnyCommand) {
    ScriptedServer server(QStringLiteral("ok"));
    SmtpClient client(settingsFor(server.port()));
    ASSERT_TRUE(client.open());
    EXPECT_FALSE(client.send({{"a@x>\r\nRCPT TO:<evil@y"}, QString(), QString(), {}}));
    EXPECT_FALSE(client.error().isEmpty());
    client.quit();
    EXPECT_EQ(server.transcript(), QStringList({helo(), "C: QUIT"}));
}

TEST(SmtpClient, AiosmtpdReceivesTheMessageWithOneAndThreeRecipients) {
    SmtpSink sink;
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
