/*
 * Loads the language file into a list of language names (List1) and the entries of the selected
 * language's section (List2), then writes those entries into the main window's menus, tabs,
 * frames, options and tooltips. lectlangue reads the names and selects the first one.
 * chooseStartupLanguage and langues_Click pick a language and rebuild the language menu. Every
 * path ends in valeur, which keeps List2 and m_languageTexts in step with List1Index. langage must
 * run after List2 is filled; a text it cannot place shows an error and closes the window.
 */
#include "app/form1.h"

#include "app/settings.h"
#include "lang/apply_texts.h"
#include "lang/language_choice.h"
#include "lang/language_file.h"
#include "lang/language_texts.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QMenu>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabBar>

// The language store and the texts of the main window.

void Form1::lectlangue() {
    // Starts from no selection, so a file that cannot be read leaves List1 and List2 empty and
    // List1Index at -1.
    List1.clear();
    List1Index = -1;
    if (languageFile.isEmpty())
        languageFile = Lang::languageFilePath();
    m_languageTexts->load();
    if (const auto text = Lang::readLanguageFile(languageFile))
        List1 = Lang::languageNames(*text);
    // A language is selected only when the first name is non-empty; valeur runs again below either
    // way, and with no selection it clears List2 for index -1.
    if (!List1.isEmpty() && !List1.front().isEmpty())
        selectLanguage(0);
    valeur();
}

void Form1::selectLanguage(int index) {
    List1Index = index;
    valeur();
}

void Form1::valeur() {
    if (m_languageTexts)
        m_languageTexts->select(List1Index);
    List2.clear();
    // Any index out of range, including -1, leaves List2 empty; m_languageTexts has already been
    // given the same index above.
    if (List1Index < 0 || List1Index >= List1.size())
        return;
    // A section runs from this language's name to the next one's, and for the last language
    // value() gives an empty QString as the end bound. Example: names {A, B, C} with index 1 reads
    // the entries between B and C.
    if (const auto text = Lang::readLanguageFile(languageFile))
        List2 = Lang::sectionEntries(*text, List1.at(List1Index), List1.value(List1Index + 1));
}

void Form1::chooseStartupLanguage() {
    const Lang::StartupChoice choice = Lang::chooseStartupLanguage(List1, sReg.read(Settings::langu));
    for (int i = 0; i < choice.menu.size(); ++i) {
        // Actions are created only when the list is exactly one short, so entries built by an
        // earlier call are reused and only get new text and check state.
        if (i == langues.size()) {
            QAction* entry = langue->addAction(QString());
            entry->setObjectName(QStringLiteral("langues_%1").arg(i));
            entry->setCheckable(true);
            connect(entry, &QAction::triggered, this, [this, i] { langues_Click(i); });
            langues << entry;
        }
        langues.at(i)->setText(choice.menu.at(i));
        langues.at(i)->setChecked(i == choice.checked);
    }
    if (choice.selected >= 0)
        selectLanguage(choice.selected);
    langage();
}

void Form1::langues_Click(int index) {
    for (QAction* entry : langues)
        entry->setChecked(false);
    langues.at(index)->setChecked(true);
    const QString caption = langues.at(index)->text();
    sReg.setKeyPath(Settings::keyPath(replogiciel));
    // The caption is stored, not the index, and languageToSelect maps it back to a position in
    // List1; a negative result keeps the current selection, but the texts are still applied again.
    sReg.write(Settings::langu, caption);
    if (const int k = Lang::languageToSelect(List1, caption); k >= 0)
        selectLanguage(k);
    langage();
}

void Form1::langage() {
    // A menu without a caption could be neither seen nor clicked: the file is at fault.
    const auto menuTitle = [](QMenu* menu) {
        return [menu](const QString& text) {
            if (text.trimmed().isEmpty())
                return false;
            menu->setTitle(text);
            return true;
        };
    };
    const auto menuEntry = [](QAction* entry) {
        return [entry](const QString& text) {
            if (text.trimmed().isEmpty())
                return false;
            entry->setText(text);
            return true;
        };
    };
    const auto tooltip = [this](int number) {
        return [this, number](const QString& text) {
            button(number)->setToolTip(text);
            return true;
        };
    };
    const auto tab = [this](int index) {
        return [this, index](const QString& text) {
            TS1->setTabText(index, text);
            return true;
        };
    };
    const auto frame = [](QGroupBox* box) {
        return [box](const QString& text) {
            box->setTitle(text);
            return true;
        };
    };
    const auto option = [](QRadioButton* radio) {
        return [radio](const QString& text) {
            radio->setText(text);
            return true;
        };
    };
    // Example: the text "Capture" with the lists on "Ctrl", "Alt" and "P" gives "Capture  Ctrl+
    // Alt+ P".
    const auto captureEntry = [this](const QString& text) {
        comm->setText(text + QStringLiteral("  ") + Combo1->currentText() + QStringLiteral("+ ") +
                      Combo2->currentText() + QStringLiteral("+ ") + Combo3->currentText());
        return true;
    };

    // A key may appear twice: F103, F104, F107 and F112 each give the same text to two widgets.
    const std::vector<Lang::TextTarget> targets = {
        {QStringLiteral("F100"), menuTitle(fich)},
        {QStringLiteral("F101"), menuEntry(enreg)},
        {QStringLiteral("F102"), menuEntry(prints)},
        {QStringLiteral("F103"), menuEntry(quit)},
        {QStringLiteral("F103"), tooltip(10)},
        {QStringLiteral("F104"), menuEntry(aide)},
        {QStringLiteral("F104"), tooltip(9)},
        {QStringLiteral("F105"), menuEntry(ap)},
        {QStringLiteral("F106"), tab(0)},
        {QStringLiteral("F107"), tab(1)},
        {QStringLiteral("F107"), frame(Frame3)},
        {QStringLiteral("F108"), frame(Frame1)},
        {QStringLiteral("F109"), option(Option1)},
        {QStringLiteral("F110"), option(Option2)},
        {QStringLiteral("F111"), option(Option3)},
        {QStringLiteral("F112"), tooltip(2)},
        {QStringLiteral("F112"), captureEntry},
        {QStringLiteral("F113"), tooltip(3)},
        {QStringLiteral("F114"), tooltip(5)},
        {QStringLiteral("F115"), tooltip(6)},
        {QStringLiteral("F116"), menuTitle(langue)},
        {QStringLiteral("F122"), option(Option4)},
        {QStringLiteral("F132"), tooltip(7)},
    };
    if (Lang::applyTexts(List2, targets))
        return;

    QMessageBox box(QMessageBox::NoIcon, windowTitle(), QStringLiteral("Erreur dans le fichier de langages"),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("languageFileError"));
    box.exec();
    // Queued, so that at start-up the window is shown before it asks whether to quit.
    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

QString Form1::LookUpText(const QString& key, const QString& fallback) {
    const auto text = Lang::findText(List2, key);
    if (!text)
        return fallback;
    // Text6 keeps the last text found; a missing key leaves it unchanged.
    Text6 = *text;
    return *text;
}
