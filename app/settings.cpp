#include "app/settings.h"

#include <limits>

namespace Settings {

QString keyPath(const QString& product) {
    return softwarePath() + u'\\' + product + u'\\' + product;
}

std::array<Default, 10> defaults(const QString& product) {
    return {{
        {QStringLiteral("NomLogiciel"), product},
        {langu, QStringLiteral("Français")},
        {cle1, QStringLiteral("1")},
        {cle2, QStringLiteral("2")},
        {cle3, QStringLiteral("17")},
        {QStringLiteral("MailUser"), QStringLiteral("0")},
        {mailSmtp, QString()},
        {QStringLiteral("MailEnvoiA"), QString()},
        {mailEnvoiDe, QString()},
        {QStringLiteral("Mailsujet"), QString()},
    }};
}

QStringList modifier1Items() {
    return {QString(), QStringLiteral("CTRL")};
}

QStringList modifier2Items() {
    return {QString(), QStringLiteral("ALT"), QStringLiteral("SHIFT")};
}

QStringList keyItems() {
    QStringList items;
    for (char16_t c = u'A'; c <= u'Z'; ++c)
        items << QString(QChar(c));
    return items;
}

std::optional<int> listPosition(const QString& stored, int count) {
    bool ok = false;
    const int value = stored.trimmed().toInt(&ok);
    if (!ok || value < std::numeric_limits<short>::min() || value > std::numeric_limits<short>::max())
        return std::nullopt;
    if (value < 0 || value >= count)
        return std::nullopt;
    return value;
}

} // namespace Settings
