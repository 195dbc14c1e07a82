#pragma once

#include "lang/language_texts.h"

#include <QLatin1String>
#include <QString>

// The text of `key` in the user's language, or its French text when no language is given.
inline QString mailText(const LanguageTexts* texts, const char* key, const QString& french) {
    return texts != nullptr ? texts->lookUp(QLatin1String(key), french) : french;
}
