#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

// Readable QString values in the tests' failure messages.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// The SMTP servers the mail tests talk to, each a Python process on 127.0.0.1.

// The scripted server of smtp_fault_server.py, for one connection.
class ScriptedServer {
public:
    explicit ScriptedServer(const QString& scenario);
    ~ScriptedServer();
    quint16 port() const { return m_port; }
    // True once the server has seen the client go (as far as the events handled so far tell).
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    // Every line the client sent ("C: …", "D: …" for message lines), once the client has gone.
    QStringList transcript();

private:
    QProcess m_process;
    quint16 m_port = 0;
};

// aiosmtpd, storing what it receives (smtp_sink.py).
class SmtpSink {
public:
    SmtpSink();
    ~SmtpSink();
    quint16 port() const { return m_port; }
    // Waits up to `timeoutMs` for the n-th message (from 1): its summary by Python's email package.
    QJsonObject message(int n, int timeoutMs = 10000) const;
    // The data of the n-th message as received.
    QByteArray raw(int n) const;
    // How many messages have arrived so far.
    int count() const;

private:
    QTemporaryDir m_folder;
    QProcess m_process;
    quint16 m_port = 0;
};
