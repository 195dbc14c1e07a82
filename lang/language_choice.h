#pragma once

#include <QString>
#include <QStringList>

// Which language the main window shows: at start-up, and when the user picks one.
namespace Lang {

struct StartupChoice {
    QStringList menu;    // the captions of the language menu, in order
    int checked = 0;     // the menu entry that is checked
    QString chosenLabel; // what the chosen-language label holds afterwards
    int selected = -1;   // the language to select in the list, -1 to leave the selection as it is
};

// From the language names of the file, the stored language and the label's current text:
// the menu lists the names (the single "Français" when there are none); the first entry whose
// caption equals the stored language is checked and named by the label, else entry 0 is
// checked and the label is kept; the language named by the label is selected (the last one of
// that name when several are).
StartupChoice chooseStartupLanguage(const QStringList& names, const QString& stored, const QString& label);

// The language to select when the menu entry `caption` is picked: the last name equal to it,
// -1 when none is.
int languageToSelect(const QStringList& names, const QString& caption);

} // namespace Lang
