#pragma once

#include "mail/mail_settings.h"
#include "mail/reply_reader.h"
#include "mail/send_result.h"
#include "mail/smtp_protocol.h"

#include <QByteArray>
#include <QObject>
#include <QSslError>
#include <QSslSocket>
#include <QStringList>
#include <QTimer>

namespace glanzer {

// One SMTP session over a connection of its own, carrying one composed message: the dialogue of
// Smtp::Protocol over a QSslSocket. The server's certificate is checked against the system's
// authorities, or must be the one the settings trust for this server. Nothing waits: start()
// returns at once and finished() tells the outcome, once, from the event loop. The session fails
// when the settings' idle timeout passes without traffic, or when the whole of it lasts longer
// than the settings' send timeout plus the time its message takes at 64 KiB/s. A reply past the
// reader's bounds fails the session and drops the connection.
class SmtpSession : public QObject {
    Q_OBJECT
public:
    // `message` is the composed message, before SMTP transparency.
    SmtpSession(MailSettings settings, QStringList recipients, QByteArray message, QObject* parent = nullptr);

    // Connects; once per session.
    void start();
    // Drops the connection at once; the session ends as cancelled. Nothing once it has ended.
    void cancel();

    bool isRunning() const { return m_running; }
    // True once the server greeted and took the login: mail commands went out.
    bool opened() const { return m_protocol.opened(); }

signals:
    // The message's bytes are on their way: `sent` of `total`.
    void progressed(qint64 sent, qint64 total);
    void finished(const SendResult& result);

private:
    void follow(const Smtp::Step& step);
    // Ends the session: with QUIT and a closing handshake, or by dropping the connection.
    void end(SendFailure failure, bool quit);
    void fail(SendFailure failure, QString reason = {});
    void report();
    void onReadyRead();
    void onBytesWritten();
    void onActivity();
    void onEncrypted();
    void onSslErrors(const QList<QSslError>& errors);
    void onSocketError(QAbstractSocket::SocketError error);
    bool write(const QByteArray& bytes);
    void writeMoreOfTheMessage();

    MailSettings m_settings;
    Smtp::Protocol m_protocol;
    SendResult m_result;
    ReplyReader m_reader;
    bool m_running = false;
    // The session's outcome is settled; the connection may still be closing.
    bool m_ended = false;
    // The message's bytes on the wire, and how many of them the socket has taken.
    QByteArray m_wire;
    qint64 m_handedOver = 0;
    bool m_transmitting = false;
    QTimer m_idle;
    QTimer m_whole;
    QTimer m_closing;
    QSslSocket m_socket;
};

} // namespace glanzer
