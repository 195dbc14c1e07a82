#include "lang/language_locale.h"

namespace glanzer {

namespace Lang {

namespace {
constexpr QStringView localeKey = u"Locale=";
}

std::optional<QString> localeEntry(const QStringList& entries) {
    for (qsizetype i = entries.size() - 1; i >= 0; --i)
        if (entries[i].startsWith(localeKey))
            return entries[i].mid(localeKey.size()).trimmed();
    return std::nullopt;
}

QLocale languageLocale(const QStringList& entries, const QLocale& desktop) {
    const std::optional<QString> name = localeEntry(entries);
    if (!name || name->isEmpty())
        return desktop;
    // An unknown name gives the C locale, which no user reads.
    const QLocale named(*name);
    return named.language() == QLocale::C ? desktop : named;
}

} // namespace Lang

} // namespace glanzer
