#pragma once

#include <QString>

#include <memory>

namespace glanzer {

class Desktop;
class DesktopShortcut;
class KeyWatch;
class ScreenGrabber;
class SecretStore;

// The system facilities the program reaches, each behind its interface.
struct Backends {
    std::unique_ptr<ScreenGrabber> screen;
    std::unique_ptr<KeyWatch> keys;
    // The scanner worker program; empty when the program reaches no scanner.
    QString scannerWorker;
    std::unique_ptr<Desktop> desktop;
    // The key combination as the desktop's own shortcut, where its portal offers one.
    std::unique_ptr<DesktopShortcut> shortcut;
    // The program hears no global keys and the desktop binds none for it: the user sets a
    // shortcut in the desktop's settings that runs the capture command.
    bool shortcutFromDesktop = false;
    std::unique_ptr<SecretStore> secrets;

    Backends();
    Backends(Backends&&) noexcept;
    Backends& operator=(Backends&&) noexcept;
    ~Backends();
};

// What the backends serve: the main window, or one capture from the command line, which
// needs neither the key combination nor the scanner.
enum class BackendUse { Window, OneCapture };

// The one place the backends are made: the X11 ones when the program runs on an X display,
// the desktop's Screenshot portal on Wayland (with no key watch: a Wayland program hears no
// global keys), the Null ones otherwise. GLANZER_BACKENDS=null forces the Null ones (x11 forces
// X11, which then falls back to Null where no X display answers; portal forces the portal).
Backends createBackends(BackendUse use = BackendUse::Window);

} // namespace glanzer
