#include "lang/toolkit_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace glanzer {

ToolkitTranslations::ToolkitTranslations()
    : m_translator(std::make_unique<QTranslator>()) {}

ToolkitTranslations::~ToolkitTranslations() {
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
}

void ToolkitTranslations::use(const QLocale& locale) {
    m_locale = locale;
    QLocale::setDefault(locale);
    if (m_installed)
        QCoreApplication::removeTranslator(m_translator.get());
    m_installed = false;
    // A fresh translator: load() on a used one would keep the old catalogue when the new one is
    // missing.
    m_translator = std::make_unique<QTranslator>();
    if (m_translator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        m_installed = QCoreApplication::installTranslator(m_translator.get());
}

} // namespace glanzer
