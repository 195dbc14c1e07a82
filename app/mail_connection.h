#pragma once

#include "mail/mail_settings.h"
#include "platform/settings_store.h"

#include <QString>

#include <optional>

namespace glanzer {

// How the mail connection's values are written in the settings, and read back.
namespace MailConnection {

// A port as typed or stored: a whole number from 1 to 65535; empty means 25.
std::optional<quint16> parsePort(const QString& text);

QString storedSecurity(MailSecurity security);
// Anything unknown reads as no security.
MailSecurity securityFromStored(const QString& stored);

QString storedCertificate(const TrustedCertificate& certificate);
std::optional<TrustedCertificate> certificateFromStored(const QString& stored);

// The mail settings of the store's current key. A stored port that is no port reads as 0,
// which no connection accepts: the send then says so.
MailSettings read(const SettingsStore& store);

} // namespace MailConnection

} // namespace glanzer
