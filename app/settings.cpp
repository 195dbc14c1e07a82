#include "app/settings.h"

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

} // namespace Settings
