#pragma once

#include "lang/apply_texts.h"
#include "lang/key_table.h"
#include "lang/toolkit_translations.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace glanzer {

// The texts of the interface: the language file, the languages it holds, the one chosen and
// its entries. Every window takes its texts from here.
class LanguageTexts : public QObject {
    Q_OBJECT
public:
    // `file` empty: the shipped file, looked up beside the program, then in the data folders.
    explicit LanguageTexts(QString file = {}, QObject* parent = nullptr);

    // The file read by the next load().
    const QString& file() const { return m_file; }
    void setFile(const QString& file) { m_file = file; }

    // Reads the language names from the file and selects the first language. Qt's own texts
    // follow the selected language.
    void load();

    // The language names of the file, in order.
    const QStringList& languages() const { return m_languages; }
    // The selected language, -1 when none is.
    int selected() const { return m_selected; }
    // Selects language `index` of languages() and loads its entries.
    void select(int index);

    // The locale of the selected language: Qt's own dialogs speak it, and system error reasons
    // are given in it (French, the built-in language, when the file offers none).
    const QLocale& locale() const { return m_toolkit.locale(); }

    // "Fnnn=text" lines of the selected language, in file order.
    const QStringList& entries() const { return m_entries; }

    // The text of `name` in the selected language, or its built-in French text when the language
    // has none.
    QString text(Lang::TextKey name) const;

    // The text of the language file's key `key` in the selected language, or `fallback` when it
    // has none.
    QString lookUp(const QString& key, const QString& fallback) const;

    // Puts the texts into the targets of `window`. When the file is at fault, opens a box that
    // tells the user and closes `window` once it is answered. False in that case.
    bool applyTo(QWidget& window, const std::vector<Lang::TextTarget>& targets) const;

signals:
    // Another language was selected.
    void selectionChanged();

private:
    QString m_file;
    QStringList m_languages;
    int m_selected = -1;
    QStringList m_entries;
    ToolkitTranslations m_toolkit;
};

} // namespace glanzer
