/*
 * Builds the language menu from the file's names and the stored language: its captions, the entry
 * to check and the language to select.
 */
#include "lang/language_choice.h"

namespace glanzer {

namespace Lang {

StartupChoice chooseStartupLanguage(const QStringList& names, const QString& stored) {
    StartupChoice choice;
    if (names.isEmpty()) {
        choice.menu = {QStringLiteral("Français")};
        return choice;
    }
    choice.menu = names;
    // With duplicate names, the first match is checked and the last is selected.
    if (const qsizetype match = names.indexOf(stored); match >= 0) {
        choice.checked = int(match);
        choice.selected = languageToSelect(names, stored);
    }
    return choice;
}

int languageToSelect(const QStringList& names, const QString& caption) {
    return int(names.lastIndexOf(caption));
}

} // namespace Lang

} // namespace glanzer
