#pragma once

#include <QString>
#include <QStringList>

namespace glanzer {

// Which language the main window shows: at start-up, and when the user picks one.
namespace Lang {

struct StartupChoice {
    QStringList menu;  // the captions of the language menu, in order
    int checked = 0;   // the menu entry that is checked
    int selected = -1; // the language to select, -1 to leave the selection as it is
};

// From the language names of the file and the stored language: the menu lists the names (the
// single "Français" when there are none); the first entry whose caption equals the stored
// language is checked and the last language of that name is selected; else entry 0 is checked
// and the selection is left as it is.
StartupChoice chooseStartupLanguage(const QStringList& names, const QString& stored);

// The language to select when the menu entry `caption` is picked: the last name equal to it,
// -1 when none is.
int languageToSelect(const QStringList& names, const QString& caption);

} // namespace Lang

} // namespace glanzer
