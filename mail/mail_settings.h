#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace glanzer {

// How the connection to the server is protected.
enum class MailSecurity {
    None,        // plain text from start to end
    StartTls,    // plain greeting, then STARTTLS before anything else
    ImplicitTls, // TLS from the first byte
};

// A certificate the user chose to trust for one server although the system's authorities do not
// vouch for it: only that exact certificate (its SHA-256 fingerprint) for that server name.
struct TrustedCertificate {
    QString server;
    QByteArray sha256;
};

// Where and as whom mail goes: read from the settings when the program starts.
struct MailSettings {
    QString smtpServer;
    QString senderAddress;
    quint16 port = 25;
    MailSecurity security = MailSecurity::None;
    // Empty: no login.
    QString login;
    // Filled from the secret store for one send only; never written anywhere.
    QString password;
    std::optional<TrustedCertificate> trustedCertificate;
    // The longest a wait for the server lasts without a byte going out or coming in.
    std::chrono::milliseconds idleTimeout{60000};
    // The longest a whole send lasts, from the connection to the server's last reply, before the
    // time its message takes at 64 KiB/s is added.
    std::chrono::milliseconds sendTimeout{60000};

    // True when the session needs the server's extensions (EHLO) instead of plain HELO.
    bool extendedSession() const { return security != MailSecurity::None || !login.isEmpty(); }
};

// The name the login's password is kept under in the secret store.
inline QString passwordAccount(const MailSettings& settings) {
    return settings.login + u'@' + settings.smtpServer;
}

} // namespace glanzer
