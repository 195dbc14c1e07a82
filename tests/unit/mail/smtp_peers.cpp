/*
 * Starts the Python SMTP peers the mail tests connect to, and hands the tests their ports and what
 * the peers recorded. Each constructor launches python3 with a script from this test folder. It
 * then blocks in readPort until the script prints "PORT <n>" as its first stdout line, and throws
 * if it does not. ScriptedServer reads the rest of stdout as the client transcript once the
 * process has exited. SmtpSink instead reads the numbered .json and .eml files its script writes
 * into a temporary folder.
 */
#include "tests/unit/mail/smtp_peers.h"

#include "tests/support/test_env.h"
#include "tests/support/tools.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <stdexcept>

namespace {

const QString python = QStringLiteral("/usr/bin/python3");

QString script(const char* name) {
    return TestEnv::sourceDir() + QStringLiteral("/tests/unit/mail/") + QLatin1String(name);
}

quint16 readPort(QProcess& process) {
    // Stderr is forwarded so that stdout carries only the port line and the transcript. After the
    // first bytes, it keeps waiting 5 s per chunk until a whole line is there; a partial line then
    // fails the prefix check. mid(5) skips "PORT "; toUInt gives 0 for non-digits.
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!process.waitForStarted(10000) || !process.waitForReadyRead(15000))
        throw std::runtime_error("the SMTP test server did not start");
    while (!process.canReadLine() && process.waitForReadyRead(5000)) {
    }
    const QByteArray line = process.readLine().trimmed();
    if (!line.startsWith("PORT "))
        throw std::runtime_error("unexpected first line from the SMTP test server: " + line.toStdString());
    return quint16(line.mid(5).toUInt());
}

} // namespace

ScriptedServer::ScriptedServer(const QString& scenario) {
    m_process.start(python, {script("smtp_fault_server.py"), scenario});
    m_port = readPort(m_process);
}

ScriptedServer::~ScriptedServer() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

QStringList ScriptedServer::transcript() {
    // Blocks up to 15 s for the server to exit, then splits whatever stdout holds. Empty pieces,
    // such as the one after the final newline, are dropped.
    m_process.waitForFinished(15000);
    QStringList lines;
    for (const QByteArray& line : m_process.readAllStandardOutput().split('\n'))
        if (!line.isEmpty())
            lines << QString::fromLatin1(line);
    return lines;
}

SmtpSink::SmtpSink()
    : m_folder(TestEnv::binDir() + QStringLiteral("/mail-sink-XXXXXX")) {
    m_process.start(python, {script("smtp_sink.py"), m_folder.path()});
    m_port = readPort(m_process);
}

SmtpSink::~SmtpSink() {
    // Closing stdin first gives the script 5 s to exit by itself; it is killed only after that.
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

int SmtpSink::count() const {
    // Only *.json summaries are counted, not the .eml files.
    return int(QDir(m_folder.path()).entryList({QStringLiteral("*.json")}, QDir::Files).size());
}

QJsonObject SmtpSink::message(int n, int timeoutMs) const {
    // Polls until "<n>.json" exists or the timeout passes. It returns an empty object if the file
    // is missing or unreadable, and also if its JSON does not parse.
    const QString path = m_folder.filePath(QStringLiteral("%1.json").arg(n));
    TestTools::spinUntil([&] { return QFile::exists(path); }, timeoutMs);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

QByteArray SmtpSink::raw(int n) const {
    // Does not wait: it gives an empty array if "<n>.eml" is not there yet.
    QFile f(m_folder.filePath(QStringLiteral("%1.eml").arg(n)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
