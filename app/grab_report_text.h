#pragma once

#include "platform/screen_grabber.h"

#include <QString>

namespace glanzer {

class LanguageTexts;

// What the user is told about a grab: the message of the window's status bar in the chosen
// language, and the reason a capture from the command line gives on its error output.
namespace GrabReportText {

QString message(GrabReport report, const LanguageTexts& texts);
QString commandLineReason(GrabReport report);

} // namespace GrabReportText

} // namespace glanzer
