#include "app/settings.h"

namespace Settings {

QString keyPath(const QString& product) {
    return QStringLiteral("HKEY_LOCAL_MACHINE\\software\\") + product + u'\\' + product;
}

std::vector<Default> defaults() {
    return {
        {langu, QStringLiteral("Français")}, {cle1, QStringLiteral("1")}, {cle2, QStringLiteral("2")},
        {cle3, QStringLiteral("17")},        {mailSmtp, QString()},       {mailEnvoiDe, QString()},
    };
}

} // namespace Settings
