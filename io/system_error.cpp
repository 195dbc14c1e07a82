#include "io/system_error.h"

#include <QStringList>

#include <clocale>
#include <cstring>
#include <locale.h>

namespace glanzer {

namespace SystemError {

namespace {

// The error numbers Linux defines.
constexpr int highestErrorNumber = 133;

class Locale {
public:
    explicit Locale(locale_t handle)
        : m_handle(handle) {}
    ~Locale() {
        if (m_handle != locale_t{})
            freelocale(m_handle);
    }
    Locale(const Locale&) = delete;
    Locale& operator=(const Locale&) = delete;

    explicit operator bool() const { return m_handle != locale_t{}; }
    QString text(int error) const { return QString::fromUtf8(strerror_l(error, m_handle)).trimmed(); }

private:
    locale_t m_handle;
};

// A UTF-8 locale for `name` ("fr_FR", "fr"), of those the system has: they are spelt in
// several ways.
locale_t openLocale(const QString& name) {
    const QString language = name.section(u'_', 0, 0);
    QStringList candidates = {name + QStringLiteral(".UTF-8"), name + QStringLiteral(".utf8"),
                              language + u'_' + language.toUpper() + QStringLiteral(".UTF-8"),
                              language + u'_' + language.toUpper() + QStringLiteral(".utf8")};
    // The C library's own texts are English, in every system.
    if (language == u"en")
        candidates << QStringLiteral("C.UTF-8");
    for (const QString& candidate : candidates)
        if (locale_t handle = newlocale(LC_ALL_MASK, candidate.toLatin1().constData(), locale_t{}))
            return handle;
    return locale_t{};
}

} // namespace

QString inLanguage(const QString& reason, const QString& localeName) {
    const Locale wanted(openLocale(localeName));
    if (!wanted)
        return reason;
    const Locale english(newlocale(LC_ALL_MASK, "C", locale_t{}));
    const QString trimmed = reason.trimmed();
    for (int error = 1; error <= highestErrorNumber; ++error) {
        if (trimmed == english.text(error) ||
            trimmed == QString::fromLocal8Bit(std::strerror(error)).trimmed())
            return wanted.text(error);
    }
    return reason;
}

} // namespace SystemError

} // namespace glanzer
