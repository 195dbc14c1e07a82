/*
 * Converts the mail connection's settings between their stored text and their values; read()
 * gathers them from a settings store. A trusted certificate is stored as the server, a space and
 * its SHA-256 in lowercase hex.
 */
#include "app/mail_connection.h"

#include "app/settings.h"

namespace glanzer {

namespace MailConnection {

namespace {

constexpr quint16 defaultPort = 25;
constexpr qsizetype sha256Size = 32;

} // namespace

std::optional<quint16> parsePort(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return defaultPort;
    bool ok = false;
    const uint port = trimmed.toUInt(&ok, 10);
    // So "0" or "70000" give nothing, while a blank text means the default.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return quint16(port);
}

QString storedSecurity(MailSecurity security) {
    switch (security) {
    case MailSecurity::StartTls:
        return QStringLiteral("starttls");
    case MailSecurity::ImplicitTls:
        return QStringLiteral("ssl");
    case MailSecurity::None:
        break;
    }
    // MailSecurity::None and any other value are stored under the no-security name.
    return QStringLiteral("aucune");
}

MailSecurity securityFromStored(const QString& stored) {
    if (stored.compare(QStringLiteral("starttls"), Qt::CaseInsensitive) == 0)
        return MailSecurity::StartTls;
    if (stored.compare(QStringLiteral("ssl"), Qt::CaseInsensitive) == 0)
        return MailSecurity::ImplicitTls;
    return MailSecurity::None;
}

QString storedCertificate(const TrustedCertificate& certificate) {
    return certificate.server + u' ' + QString::fromLatin1(certificate.sha256.toHex());
}

std::optional<TrustedCertificate> certificateFromStored(const QString& stored) {
    // The last space splits the text, so the server part may hold spaces; no space, or one at the
    // start, gives nothing.
    const qsizetype space = stored.lastIndexOf(u' ');
    if (space <= 0)
        return std::nullopt;
    const QByteArray hex = stored.mid(space + 1).toLatin1();
    const QByteArray sha256 = QByteArray::fromHex(hex);
    // QByteArray::fromHex skips characters that are not hex digits, so the decoded bytes are
    // encoded again and compared with the lowercased text. That refuses a stray character or an
    // odd digit count, and any length but 32 bytes is refused too.
    if (sha256.size() != sha256Size || sha256.toHex() != hex.toLower())
        return std::nullopt;
    return TrustedCertificate{stored.left(space), sha256};
}

MailSettings read(const SettingsStore& store) {
    MailSettings settings;
    settings.smtpServer = store.read(Settings::mailSmtp);
    settings.senderAddress = store.read(Settings::mailEnvoiDe);
    settings.port = parsePort(store.read(Settings::mailPort)).value_or(0);
    settings.security = securityFromStored(store.read(Settings::mailSecurity));
    settings.login = store.read(Settings::mailLogin);
    settings.trustedCertificate = certificateFromStored(store.read(Settings::mailTrustedCertificate));
    return settings;
}

} // namespace MailConnection

} // namespace glanzer
