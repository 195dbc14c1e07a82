#pragma once

#include "capture/capture_kind.h"
#include "capture/key_combination.h"
#include "capture/monitor_area.h"
#include "platform/settings_store.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace glanzer {

// The settings schema: one key, its value names and the defaults written when a value is missing.
namespace Settings {

inline constexpr auto productName = u"Glanzer";

// "HKEY_LOCAL_MACHINE\software\<product>\<product>", rebuilt from the product name at every use.
QString keyPath(const QString& product);
inline const QString langu = QStringLiteral("Langu");
inline const QString cle1 = QStringLiteral("clé1");
inline const QString cle2 = QStringLiteral("clé2");
inline const QString cle3 = QStringLiteral("clé3");
inline const QString mailSmtp = QStringLiteral("MailSMTP");
inline const QString mailEnvoiDe = QStringLiteral("MailEnvoiDe");
// The mail connection: port, security ("aucune", "starttls", "ssl"), login, and the one
// certificate trusted by the user ("<server> <sha256 hex>"). Missing values mean port 25, no
// security, no login. The password is in the secret store, never here.
inline const QString mailPort = QStringLiteral("MailPort");
inline const QString mailSecurity = QStringLiteral("MailSecurite");
inline const QString mailLogin = QStringLiteral("MailIdentifiant");
inline const QString mailTrustedCertificate = QStringLiteral("MailCertificatAccepte");

// The capture kind chosen last ("ecran", "fenetre", "region", "acquisition") and the delay in
// whole seconds before a capture, kept for the next start and for `glanzer --capture`. Missing
// or unreadable values mean the whole screen and no delay; they are not written at start-up.
inline const QString captureKind = QStringLiteral("TypeCapture");
inline const QString captureDelay = QStringLiteral("DelaiCapture");
inline constexpr int longestCaptureDelay = 60;

// What a screen capture takes: "bureau" (the whole desktop) or "pointeur" (the monitor under
// the pointer). Missing or any other text means the whole desktop; it is not written at start-up.
inline const QString screenExtent = QStringLiteral("EcranCapture");

ScreenExtent screenExtentFromStored(const QString& stored);
QString storedScreenExtent(ScreenExtent extent);

CaptureKind kindFromStored(const QString& stored);
QString storedKind(CaptureKind kind);
// Seconds from 0 to longestCaptureDelay; none for any other text.
std::optional<int> delayFromStored(const QString& stored);

using Default = SettingsStore::Value;

// The values written at start-up when missing, in their order.
std::vector<Default> defaults();

// The key combination is stored as the positions of its parts in the options dialog's lists:
// clé1 in "" and "CTRL", clé2 in "", "ALT" and "SHIFT", clé3 in "A" … "Z" (1, 2, 17 for
// Ctrl+Shift+R). The capture command's menu entry shows the same texts.
struct CombinationLists {
    QStringList modifier1;
    QStringList modifier2;
    QStringList letter;
};
CombinationLists combinationLists();

// A stored position read as a 16-bit integer; none when the text is not a number or the
// position lies outside a list of `count` items (the list is then left without a selection).
std::optional<int> listPosition(const QString& stored, int count);

// From the three stored positions. A part whose position cannot be read is left empty: no
// modifier, or no letter (then the combination never matches).
KeyCombination combinationFromStored(const QString& modifier1, const QString& modifier2,
                                     const QString& letter);

// The lists' texts for each part of `combination` ("CTRL", "SHIFT", "R"; empty for none).
struct CombinationTexts {
    QString modifier1;
    QString modifier2;
    QString letter;
};
CombinationTexts combinationTexts(const KeyCombination& combination);

} // namespace Settings

} // namespace glanzer
