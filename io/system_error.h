#pragma once

#include <QString>

namespace glanzer {

// The reasons the C library gives for a failure (strerror), in a language of the user's choice.
namespace SystemError {

// `reason` in the language of `localeName` ("fr_FR", "de"), when it is one of the C library's
// error texts in English or in the program's current language and the system has that locale
// and its translations; else `reason` as it is. Qt gives some of these texts in English whatever
// the language, so the text is matched rather than the error number kept.
QString inLanguage(const QString& reason, const QString& localeName);

} // namespace SystemError

} // namespace glanzer
