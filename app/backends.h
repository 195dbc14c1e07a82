#pragma once

#include <memory>

class Desktop;
class KeyWatch;
class ScannerDevice;
class ScreenGrabber;
class SecretStore;

// The system facilities the program reaches, each behind its interface.
struct Backends {
    std::unique_ptr<ScreenGrabber> screen;
    std::unique_ptr<KeyWatch> keys;
    std::unique_ptr<ScannerDevice> scanner;
    std::unique_ptr<Desktop> desktop;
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
// the Null ones otherwise. GLANZER_BACKENDS=null forces the Null ones (x11 forces X11, which
// then falls back to Null where no X display answers).
Backends createBackends(BackendUse use = BackendUse::Window);
