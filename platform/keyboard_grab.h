#pragma once

#include <QtGui/qwindowdefs.h>

#include <chrono>

namespace glanzer {

// Every key press goes to one shown window while this lives, whatever window has the focus;
// the keyboard is given back when it goes. A window the window manager does not manage (an
// override-redirect overlay) is never given the focus, so this is how it hears keys at all.
// Without an X display, or when another program holds the keyboard longer than `retryFor`,
// nothing is grabbed.
class KeyboardGrab {
public:
    static constexpr std::chrono::milliseconds retryFor{500};

    explicit KeyboardGrab(WId window);
    ~KeyboardGrab();
    KeyboardGrab(const KeyboardGrab&) = delete;
    KeyboardGrab& operator=(const KeyboardGrab&) = delete;

    bool held() const { return m_held; }

private:
    bool m_held = false;
};

} // namespace glanzer
