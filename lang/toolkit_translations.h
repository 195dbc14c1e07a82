#pragma once

#include <QLocale>

#include <memory>

class QTranslator;

namespace glanzer {

// Qt's own texts (the buttons of message boxes, the save and print dialogs) in one language:
// the translations Qt ships for it, installed on the application in place of the previous ones.
class ToolkitTranslations {
public:
    ToolkitTranslations();
    ~ToolkitTranslations();
    ToolkitTranslations(const ToolkitTranslations&) = delete;
    ToolkitTranslations& operator=(const ToolkitTranslations&) = delete;

    // Qt's texts in `locale`'s language from now on; its built-in English where Qt ships none. Also
    // the default locale, so the dialogs show dates and sizes the same way.
    void use(const QLocale& locale);

    const QLocale& locale() const { return m_locale; }
    // Whether Qt's translations for locale() were found and installed.
    bool translated() const { return m_installed; }

private:
    QLocale m_locale;
    std::unique_ptr<QTranslator> m_translator;
    bool m_installed = false;
};

} // namespace glanzer
