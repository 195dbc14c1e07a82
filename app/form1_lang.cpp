#include "app/form1.h"

#include <QAction>

// The language store and the texts of the main window.

void Form1::lectlangue() {}

void Form1::chooseStartupLanguage() {
    // Without a language file the menu holds the single language "Français".
    langues.front()->setText(QStringLiteral("Français"));
    langues.front()->setChecked(true);
    langage();
}

void Form1::langues_Click(int index) {
    for (QAction* entry : langues)
        entry->setChecked(false);
    langues.at(index)->setChecked(true);
}

void Form1::langage() {}

QString Form1::LookUpText(const QString&, const QString& fallback) {
    return fallback;
}
