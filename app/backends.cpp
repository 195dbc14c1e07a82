/*
 * Builds the system backends once. The display platform, the GLANZER_BACKENDS variable, and
 * whether a window or one command-line capture is served decide which ones. The portal branch is
 * tested before the X11 one. An empty screen or key slot afterwards gets its Null implementation,
 * so those two are never null on return.
 */
#include "app/backends.h"

#include "capture/scanner_session.h"
#include "platform/backend_factories.h"
#include "platform/desktop.h"
#include "platform/desktop_shortcut.h"
#include "platform/key_watch.h"
#include "platform/screen_grabber.h"
#include "platform/secret_store.h"

#include <QGuiApplication>

namespace glanzer {

// Defaulted here, where the backend classes are complete, so the unique_ptr members can delete
// them. The header only declares those classes.
Backends::Backends() = default;
Backends::Backends(Backends&&) noexcept = default;
Backends& Backends::operator=(Backends&&) noexcept = default;
Backends::~Backends() = default;

Backends createBackends(BackendUse use) {
    const QByteArray forced = qgetenv("GLANZER_BACKENDS");
    // "null" turns X11 off. Otherwise "x11" or the xcb platform turns it on: an empty variable on
    // xcb gives true.
    const bool x11 = forced == "null" ? false : forced == "x11" || QGuiApplication::platformName() == u"xcb";
    // On Wayland the desktop's portal is the only way to the screen.
    const bool portal =
        forced == "portal" || (forced.isEmpty() && QGuiApplication::platformName().startsWith(u"wayland"));
    const bool window = use == BackendUse::Window;

    Backends backends;
    if (portal) {
        backends.screen = makePortalScreenGrabber();
        if (window) {
            backends.shortcut = DesktopShortcut::open(QDBusConnection::sessionBus());
            // True only when the window asked the portal for a shortcut and got none. The user
            // must then bind one in the desktop's settings.
            backends.shortcutFromDesktop = backends.shortcut == nullptr;
        }
    } else if (x11) {
        backends.screen = makeX11ScreenGrabber();
        if (window)
            backends.keys = makeX11KeyWatch();
    }
    if (!backends.screen)
        backends.screen = makeNullScreenGrabber();
    if (!backends.keys)
        backends.keys = makeNullKeyWatch();
    // SANE reaches scanners on any desktop; only a forced Null set, or a capture from the
    // command line, goes without.
    backends.scannerWorker =
        forced == "null" || !window ? QString() : Scanner::ScannerSession::installedWorker();
    backends.desktop = makeSystemDesktop();
    // "null" also swaps the keychain for the Null secret store.
    backends.secrets = forced == "null" ? makeNullSecretStore() : makeKeychainSecretStore();
    return backends;
}

} // namespace glanzer
