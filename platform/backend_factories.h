#pragma once

#include <chrono>
#include <memory>

class QDBusConnection;

namespace glanzer {

class Desktop;
class KeyWatch;
class InstantScreenGrabber;
class ScreenGrabber;
class SecretStore;

// The system backends that exist. Each X11 one needs the X connection Qt opened and gives
// null without it; a Null backend works everywhere and finds nothing (no picture, no key).
std::unique_ptr<InstantScreenGrabber> makeX11ScreenGrabber();
// The same for a process that grabs once: the screen is read through a small shared segment a
// strip at a time, since a fresh segment the size of the screen costs more than the copy.
std::unique_ptr<InstantScreenGrabber> makeX11ScreenGrabberForOneGrab();
std::unique_ptr<InstantScreenGrabber> makeNullScreenGrabber();

// The desktop's Screenshot portal on the session bus, for Wayland desktops. Never null: a bus or
// portal that is missing shows in each grab's report. The second form names the bus and the
// longest waits for a picture taken plainly and for one the user picks.
std::unique_ptr<ScreenGrabber> makePortalScreenGrabber();
std::unique_ptr<ScreenGrabber> makePortalScreenGrabber(QDBusConnection bus,
                                                       std::chrono::milliseconds plainLimit,
                                                       std::chrono::milliseconds pickedLimit);

// Also null when the X server has no XInput 2, whose raw key events it reads.
std::unique_ptr<KeyWatch> makeX11KeyWatch();
std::unique_ptr<KeyWatch> makeNullKeyWatch();

std::unique_ptr<Desktop> makeSystemDesktop();

// QtKeychain's store of the desktop; its jobs tell when no store answers.
std::unique_ptr<SecretStore> makeKeychainSecretStore();
// A store that refuses every request.
std::unique_ptr<SecretStore> makeNullSecretStore();

} // namespace glanzer
