#pragma once

#include <QLocale>
#include <QStringList>

#include <optional>

namespace glanzer {

// The locale a language of the language file stands for: the one its section names in an entry
// "Locale=fr", else the desktop's. Qt's own dialogs and the system's error reasons follow it.
namespace Lang {

// The text of the last entry "Locale=…" among `entries`; nothing when there is none.
std::optional<QString> localeEntry(const QStringList& entries);

// The locale named by the entries, or `desktop` when they name none, or one Qt does not know.
QLocale languageLocale(const QStringList& entries, const QLocale& desktop);

} // namespace Lang

} // namespace glanzer
