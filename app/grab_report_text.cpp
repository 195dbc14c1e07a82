/*
 * Maps each grab outcome to two texts: a language-file key, looked up in the user's language for
 * the status bar, and a fixed English reason for errors on the command line. Both public functions
 * go through textsOf, so a report has both texts or neither.
 */
#include "app/grab_report_text.h"

#include "lang/key_table.h"
#include "lang/language_texts.h"

#include <optional>

namespace glanzer {

namespace GrabReportText {

namespace {

// The language file's key (its French text is built in) and the command line's reason.
struct Texts {
    Lang::TextKey key;
    // Stays in English whatever language is selected, because it goes to the command line's error
    // output.
    const char* english;
};

// Returns nothing for Done, the outcome with nothing to report. The switch has no default, so a
// value that is not listed also reaches the final nullopt.
std::optional<Texts> textsOf(GrabReport report) {
    switch (report) {
    case GrabReport::Done:
        break;
    case GrabReport::WholeScreenInstead:
        return Texts{Lang::TextKey::WholeScreenInstead,
                     "the desktop names no active window: the whole screen was taken"};
    case GrabReport::NoSessionBus:
        return Texts{Lang::TextKey::NoSessionBus,
                     "there is no D-Bus session bus to reach the desktop's screenshot portal"};
    case GrabReport::NoPortal:
        return Texts{Lang::TextKey::NoPortal,
                     "this desktop offers no screenshot portal (xdg-desktop-portal)"};
    case GrabReport::Cancelled:
        return Texts{Lang::TextKey::PortalCancelled, "the desktop cancelled the capture"};
    case GrabReport::Refused:
        return Texts{Lang::TextKey::PortalRefused, "the desktop refused the capture"};
    case GrabReport::NoAnswer:
        return Texts{Lang::TextKey::PortalNoAnswer, "the desktop's screenshot portal did not answer in time"};
    case GrabReport::NotLocalFile:
        return Texts{Lang::TextKey::PortalNotLocalFile,
                     "the screenshot portal answered with an address that is not a local file"};
    case GrabReport::NotPicture:
        return Texts{Lang::TextKey::PortalNotPicture,
                     "the screenshot portal answered with a file that is not a picture"};
    case GrabReport::NotOwnFile:
        return Texts{Lang::TextKey::PortalNotOwnFile,
                     "the screenshot portal answered with a file that is not a regular file of the user's "
                     "own: it is left as it is"};
    case GrabReport::WrongSize:
        return Texts{Lang::TextKey::PortalWrongSize,
                     "the screenshot portal's picture is not the size of the screen"};
    case GrabReport::OutputsChanged:
        return Texts{Lang::TextKey::OutputsChanged,
                     "the screens changed during the selection: nothing was captured"};
    case GrabReport::PictureFitsNoOutputs:
        return Texts{
            Lang::TextKey::PictureFitsNoOutputs,
            "the screenshot portal's picture matches no layout of the screens: it is shown whole on the "
            "primary screen"};
    }
    return std::nullopt;
}

} // namespace

QString message(GrabReport report, const LanguageTexts& texts) {
    const std::optional<Texts> t = textsOf(report);
    // Done yields an empty QString without looking anything up in texts.
    return t ? texts.text(t->key) : QString();
}

QString commandLineReason(GrabReport report) {
    const std::optional<Texts> t = textsOf(report);
    // The reason is a fixed UTF-8 literal and is never translated; Done yields an empty QString.
    return t ? QString::fromUtf8(t->english) : QString();
}

} // namespace GrabReportText

} // namespace glanzer
