#pragma once

#include "lang/language_texts.h"

#include <QLatin1String>
#include <QString>

namespace glanzer {

// The text of `key` in the user's language, or its French text when no language is given.
inline QString mailText(const LanguageTexts* texts, Lang::TextKey key) {
    return texts != nullptr ? texts->text(key) : Lang::frenchText(key);
}

} // namespace glanzer
