#pragma once

#include "mail/send_result.h"

#include <QString>

namespace glanzer {

class LanguageTexts;

// What the user is told about a send that failed, in the chosen language (null: French).
namespace SendResultText {

// The message box's text; empty for a success.
QString message(const SendResult& result, const LanguageTexts* texts);

} // namespace SendResultText

} // namespace glanzer
