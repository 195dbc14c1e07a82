/*
 * Holds the language file's path, its language names, the selected language and that language's
 * entries, and hands texts to windows. load() runs first: it fills the names and selects the first
 * language. select() rereads the file for that section, sets the toolkit locale and emits
 * selectionChanged. text() and lookUp() read only m_entries and fall back to French or to the
 * caller's text.
 */
#include "lang/language_texts.h"

#include "lang/language_file.h"
#include "lang/language_locale.h"

#include <QMessageBox>
#include <QWidget>

#include <utility>

namespace glanzer {

LanguageTexts::LanguageTexts(QString file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file)) {}

void LanguageTexts::load() {
    m_languages.clear();
    m_selected = -1;
    m_entries.clear();
    // The path is resolved once and kept, so select() rereads the same file.
    if (m_file.isEmpty())
        m_file = Lang::languageFilePath();
    if (const auto text = Lang::readLanguageFile(m_file))
        m_languages = Lang::languageNames(*text);
    // A file whose first section has no name offers nothing to select.
    if (!m_languages.isEmpty() && !m_languages.front().isEmpty())
        select(0);
    else
        m_toolkit.use(QLocale(QLocale::French));
}

void LanguageTexts::select(int index) {
    m_selected = index;
    m_entries.clear();
    if (index >= 0 && index < m_languages.size()) {
        // Read anew: the file may have been edited since the start.
        if (const auto text = Lang::readLanguageFile(m_file))
            m_entries = Lang::sectionEntries(*text, m_languages.at(index), m_languages.value(index + 1));
    }
    // This also runs for an out-of-range index: the entries are then empty, and the desktop's
    // locale is used.
    m_toolkit.use(Lang::languageLocale(m_entries, QLocale::system()));
    emit selectionChanged();
}

QString LanguageTexts::text(Lang::TextKey name) const {
    const Lang::KeyText& entry = Lang::keyText(name);
    return Lang::findText(m_entries, entry.key).value_or(entry.french.toString());
}

QString LanguageTexts::lookUp(const QString& key, const QString& fallback) const {
    return Lang::lookUpText(m_entries, key, fallback);
}

bool LanguageTexts::applyTo(QWidget& window, const std::vector<Lang::TextTarget>& targets) const {
    if (Lang::applyTexts(m_entries, targets))
        return true;
    // The box is a child of window and is deleted when closed; open() returns at once, so applyTo
    // returns false before the user answers.
    auto* box =
        new QMessageBox(QMessageBox::NoIcon, window.windowTitle(),
                        QStringLiteral("Erreur dans le fichier de langages"), QMessageBox::Ok, &window);
    box->setObjectName(QStringLiteral("languageFileError"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    // The window goes once the error has been read.
    QObject::connect(box, &QDialog::finished, &window, &QWidget::close);
    box->open();
    return false;
}

} // namespace glanzer
