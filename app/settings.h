#pragma once

#include "platform/settings_store.h"

#include <QString>

#include <vector>

// The settings schema: one key, its value names and the defaults written when a value is missing.
namespace Settings {

inline constexpr auto productName = u"Glanzer";

// "HKEY_LOCAL_MACHINE\software\<product>\<product>", rebuilt from the product name at every use.
QString keyPath(const QString& product);
inline const QString langu = QStringLiteral("Langu");
inline const QString cle1 = QStringLiteral("clé1");
inline const QString cle2 = QStringLiteral("clé2");
inline const QString cle3 = QStringLiteral("clé3");
inline const QString mailSmtp = QStringLiteral("MailSMTP");
inline const QString mailEnvoiDe = QStringLiteral("MailEnvoiDe");
// The mail connection: port, security ("aucune", "starttls", "ssl"), login, and the one
// certificate trusted by the user ("<server> <sha256 hex>"). Missing values mean port 25, no
// security, no login. The password is in the secret store, never here.
inline const QString mailPort = QStringLiteral("MailPort");
inline const QString mailSecurity = QStringLiteral("MailSecurite");
inline const QString mailLogin = QStringLiteral("MailIdentifiant");
inline const QString mailTrustedCertificate = QStringLiteral("MailCertificatAccepte");

using Default = SettingsStore::Value;

// The values written at start-up when missing, in their order.
std::vector<Default> defaults();

} // namespace Settings
