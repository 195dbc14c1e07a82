#include "lang/language_texts.h"

#include "lang/language_file.h"

#include <QMessageBox>
#include <QWidget>

LanguageTexts::LanguageTexts(QString file, QObject* parent)
    : QObject(parent)
    , m_file(std::move(file)) {}

void LanguageTexts::load() {
    if (m_file.isEmpty())
        m_file = Lang::languageFilePath();
    m_languages.clear();
    if (const auto text = Lang::readLanguageFile(m_file))
        m_languages = Lang::languageNames(*text);
    select(!m_languages.isEmpty() && !m_languages.front().isEmpty() ? 0 : -1);
}

void LanguageTexts::select(int index) {
    m_selected = index;
    m_entries.clear();
    if (index >= 0 && index < m_languages.size())
        if (const auto text = Lang::readLanguageFile(m_file))
            m_entries = Lang::sectionEntries(*text, m_languages.at(index), m_languages.value(index + 1));
    emit selectionChanged();
}

QString LanguageTexts::lookUp(const QString& key, const QString& fallback) const {
    return Lang::LookUpText(m_entries, key, fallback);
}

bool LanguageTexts::applyTo(QWidget& window, const std::vector<Lang::TextTarget>& targets) const {
    if (Lang::applyTexts(m_entries, targets))
        return true;
    QMessageBox box(QMessageBox::NoIcon, window.windowTitle(),
                    QStringLiteral("Erreur dans le fichier de langages"), QMessageBox::Ok, &window);
    box.setObjectName(QStringLiteral("languageFileError"));
    box.exec();
    // Queued, so that a window being shown appears before it asks anything.
    QMetaObject::invokeMethod(&window, &QWidget::close, Qt::QueuedConnection);
    return false;
}
