// SMTP sessions over STARTTLS against a server whose 220 to STARTTLS brings more bytes in clear:
// nothing read before the handshake may count once TLS is up.
#include "mail/send_result.h"
#include "mail/smtp_session.h"

#include "tests/support/qstring_printer.h"
#include "tests/support/test_env.h"
#include "tests/support/tools.h"

#include <QFile>
#include <QProcess>
#include <QSslCertificate>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace glanzer;

namespace {

using TestTools::spinUntil;

// Builds a path under the trusted set of the directory named by GLANZER_MAIL_CERTS; with the
// variable unset, the path starts at "/trusted/".
QString certificate(const char* file) {
    return qEnvironmentVariable("GLANZER_MAIL_CERTS") + QStringLiteral("/trusted/") + QLatin1String(file);
}

// starttls_clear_bytes_server.py for one connection.
class Server {
public:
    // Starts the Python server for one scenario and waits up to 15 s for its first stdout line,
    // which must be "PORT n". The port is read after the five-character prefix, so "PORT 40123"
    // gives 40123. A silent exit, a timeout or any other first line throws, so no case ever runs
    // against port 0.
    explicit Server(const char* scenario) {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(
            QStringLiteral("/usr/bin/python3"),
            {TestEnv::sourceDir() + QStringLiteral("/tests/system/mail/starttls_clear_bytes_server.py"),
             QLatin1String(scenario), certificate("server.pem"), certificate("server.key")});
        if (!spinUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; },
                       15000))
            throw std::runtime_error("the STARTTLS test server did not start");
        const QByteArray line = m_process.readLine().trimmed();
        if (!line.startsWith("PORT "))
            throw std::runtime_error("unexpected first line from the STARTTLS test server");
        m_port = quint16(line.mid(5).toUInt());
    }
    // The process is killed only while it still runs, so a server that has already exited after
    // its one connection is left as it is.
    ~Server() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    // The command lines the server read, once the client has gone.
    QStringList transcript() {
        // The server serves a single connection and then exits, so waiting for its exit makes its
        // whole stdout readable. Only lines starting "C: " are client commands, and they are
        // returned without that prefix.
        spinUntil([&] { return m_process.state() == QProcess::NotRunning; }, 30000);
        QStringList lines;
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
            if (line.startsWith("C: "))
                lines << QString::fromLatin1(line.mid(3));
        return lines;
    }

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// Runs one STARTTLS session with a login and password, pinning the server's certificate by its
// SHA-256 digest. It waits up to 120 s for the finished signal; if none comes, a default
// SendResult is returned so the failure check still runs.
SendResult sendThrough(quint16 port) {
    QFile pem(certificate("server.pem"));
    if (!pem.open(QIODevice::ReadOnly))
        throw std::runtime_error("no test certificate");
    MailSettings settings;
    settings.smtpServer = QStringLiteral("127.0.0.1");
    settings.senderAddress = QStringLiteral("moi@example.org");
    settings.port = port;
    settings.security = MailSecurity::StartTls;
    settings.login = QStringLiteral("tester");
    settings.password = QStringLiteral("s3cret-Pa55");
    // The pin names the same host the session connects to, so only the scenario's clear bytes can
    // make TLS fail.
    settings.trustedCertificate = TrustedCertificate{
        settings.smtpServer, QSslCertificate(pem.readAll()).digest(QCryptographicHash::Sha256)};
    settings.idleTimeout = std::chrono::seconds(30);
    SmtpSession session(settings, {QStringLiteral("a@x")}, "Subject: x\r\n\r\nBonjour\r\n");
    std::optional<SendResult> result;
    QObject::connect(&session, &SmtpSession::finished, [&](const SendResult& r) { result = r; });
    session.start();
    EXPECT_TRUE(spinUntil([&] { return result.has_value(); }, 120000));
    return result.value_or(SendResult{});
}

// Each scenario gets a fresh server. The failure kind and the command verbs the server read are
// both checked against the expected ones.
TEST(StartTls, BytesInClearBehindThe220EndTheSessionBeforeAnyLogin) {
    struct Case {
        const char* scenario;
        SendFailure failure;
        QStringList commands;
    };
    // EHLO then STARTTLS are the only commands expected in clear in every case.
    const QStringList inClear = {QStringLiteral("EHLO"), QStringLiteral("STARTTLS")};
    // Only "clean" reaches a second EHLO over TLS; the others must stop right after STARTTLS, so
    // nothing is sent over a session that began with stray bytes.
    const Case cases[] = {
        // Over TLS the server offers no mechanism the client knows: AUTH PLAIN offered in clear
        // is forgotten.
        {"clean", SendFailure::NoKnownLoginMethod, inClear + QStringList{QStringLiteral("EHLO")}},
        {"continuation", SendFailure::SecureConnectionFailed, inClear},
        {"partial", SendFailure::SecureConnectionFailed, inClear},
        {"whole", SendFailure::SecureConnectionFailed, inClear},
    };
    for (const Case& c : cases) {
        Server server(c.scenario);
        const SendResult result = sendThrough(server.port());
        // Casting the enum to int makes gtest print a mismatch as numbers.
        EXPECT_EQ(int(result.failure), int(c.failure)) << c.scenario << " " << result.reason.toStdString();
        QStringList verbs;
        for (const QString& line : server.transcript())
            verbs << line.section(u' ', 0, 0).toUpper();
        EXPECT_EQ(verbs, c.commands) << c.scenario;
    }
}

} // namespace
