#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <QtGui/qwindowdefs.h>

#include <chrono>

namespace glanzer {

// Every key press goes to one shown window while this holds the keyboard, whatever window has
// the focus; the keyboard is given back when it goes. A window the window manager does not
// manage (an override-redirect overlay) is never given the focus, so this is how it hears keys
// at all. Another client may hold the keyboard for a moment (a window manager's key binding, a
// program checking the keyboard): the grab is then tried again on a timer, every `retryEvery`,
// for `retryFor`, and the outcome told by signal. Without an X display nothing is grabbed.
class KeyboardGrab : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds retryFor{500};
    static constexpr std::chrono::milliseconds retryEvery{5};

    explicit KeyboardGrab(WId window, QObject* parent = nullptr);
    ~KeyboardGrab() override;

    // Tries at once; `granted` or `refused` follows, from this call or later from the event loop.
    void start();

    bool isHeld() const { return m_held; }

signals:
    void granted();
    // Not grabbed: no display, or another program held the keyboard all along.
    void refused();

private:
    void attempt();

    WId m_window;
    QTimer m_retry;
    QElapsedTimer m_since;
    bool m_held = false;
};

} // namespace glanzer
