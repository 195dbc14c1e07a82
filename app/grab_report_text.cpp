#include "app/grab_report_text.h"

#include "lang/key_table.h"
#include "lang/language_texts.h"

namespace GrabReportText {

namespace {

// The language file's key (its French text is built in) and the command line's reason.
struct Texts {
    const char* key;
    const char* english;
};

Texts textsOf(GrabReport report) {
    switch (report) {
    case GrabReport::Done:
        break;
    case GrabReport::WholeScreenInstead:
        return {"F238", "the desktop names no active window: the whole screen was taken"};
    case GrabReport::NoSessionBus:
        return {"F234", "there is no D-Bus session bus to reach the desktop's screenshot portal"};
    case GrabReport::NoPortal:
        return {"F233", "this desktop offers no screenshot portal (xdg-desktop-portal)"};
    case GrabReport::Cancelled:
        return {"F230", "the desktop cancelled the capture"};
    case GrabReport::Refused:
        return {"F231", "the desktop refused the capture"};
    case GrabReport::NoAnswer:
        return {"F232", "the desktop's screenshot portal did not answer in time"};
    case GrabReport::NotLocalFile:
        return {"F235", "the screenshot portal answered with an address that is not a local file"};
    case GrabReport::NotPicture:
        return {"F236", "the screenshot portal answered with a file that is not a picture"};
    case GrabReport::WrongSize:
        return {"F237", "the screenshot portal's picture is not the size of the screen"};
    }
    return {"", ""};
}

} // namespace

QString message(GrabReport report, const LanguageTexts& texts) {
    const Texts t = textsOf(report);
    if (*t.key == '\0')
        return {};
    const QString key = QLatin1String(t.key);
    return texts.lookUp(key, Lang::builtInText(key));
}

QString commandLineReason(GrabReport report) {
    return QString::fromUtf8(textsOf(report).english);
}

} // namespace GrabReportText
