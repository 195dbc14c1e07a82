#include "app/grab_report_text.h"

#include "lang/language_texts.h"

namespace GrabReportText {

namespace {

struct Texts {
    const char* key;
    const char* french;
    const char* english;
};

Texts textsOf(GrabReport report) {
    switch (report) {
    case GrabReport::Done:
        break;
    case GrabReport::WholeScreenInstead:
        return {"F238", "Le bureau ne désigne pas la fenêtre active : tout l'écran a été capturé.",
                "the desktop names no active window: the whole screen was taken"};
    case GrabReport::NoSessionBus:
        return {"F234", "Pas de bus de session D-Bus : le portail de capture du bureau est injoignable.",
                "there is no D-Bus session bus to reach the desktop's screenshot portal"};
    case GrabReport::NoPortal:
        return {"F233", "Ce bureau n'offre pas de portail de capture d'écran (xdg-desktop-portal).",
                "this desktop offers no screenshot portal (xdg-desktop-portal)"};
    case GrabReport::Cancelled:
        return {"F230", "La capture a été annulée par le bureau.", "the desktop cancelled the capture"};
    case GrabReport::Refused:
        return {"F231", "Le bureau a refusé la capture.", "the desktop refused the capture"};
    case GrabReport::NoAnswer:
        return {"F232", "Le portail de capture du bureau n'a pas répondu à temps.",
                "the desktop's screenshot portal did not answer in time"};
    case GrabReport::NotLocalFile:
        return {"F235", "Le portail de capture a rendu une adresse qui n'est pas un fichier local.",
                "the screenshot portal answered with an address that is not a local file"};
    case GrabReport::NotPicture:
        return {"F236", "Le portail de capture a rendu un fichier qui n'est pas une image.",
                "the screenshot portal answered with a file that is not a picture"};
    case GrabReport::WrongSize:
        return {"F237", "L'image rendue par le portail de capture n'a pas la taille de l'écran.",
                "the screenshot portal's picture is not the size of the screen"};
    }
    return {"", "", ""};
}

} // namespace

QString message(GrabReport report, const LanguageTexts& texts) {
    const Texts t = textsOf(report);
    if (*t.key == '\0')
        return {};
    return texts.lookUp(QLatin1String(t.key), QString::fromUtf8(t.french));
}

QString commandLineReason(GrabReport report) {
    return QString::fromUtf8(textsOf(report).english);
}

} // namespace GrabReportText
