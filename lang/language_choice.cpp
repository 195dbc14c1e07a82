#include "lang/language_choice.h"

namespace Lang {

StartupChoice chooseStartupLanguage(const QStringList& names, const QString& stored, const QString& label) {
    StartupChoice choice;
    choice.chosenLabel = label;
    if (names.isEmpty()) {
        choice.menu = {QStringLiteral("Français")};
    } else {
        choice.menu = names;
        const qsizetype match = names.indexOf(stored);
        if (match >= 0) {
            choice.checked = int(match);
            choice.chosenLabel = stored;
        }
    }
    choice.selected = languageToSelect(names, choice.chosenLabel);
    return choice;
}

int languageToSelect(const QStringList& names, const QString& caption) {
    return int(names.lastIndexOf(caption));
}

} // namespace Lang
