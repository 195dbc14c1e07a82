#include "platform/keyboard_grab.h"

#include "platform/x_connection.h"

#include <chrono>
#include <thread>

namespace glanzer {

KeyboardGrab::KeyboardGrab(WId window) {
    xcb_connection_t* connection = XConnection::get();
    if (connection == nullptr || window == 0)
        return;
    // Another client may hold the keyboard for a moment (a window manager's key binding, a
    // program checking the keyboard): a grab refused then is tried again for a short while, as
    // the overlay is useless without the keys.
    const auto deadline = std::chrono::steady_clock::now() + retryFor;
    for (;;) {
        // Key events go to the window (owner_events off), and neither device is frozen.
        const XConnection::Reply<xcb_grab_keyboard_reply_t> reply(xcb_grab_keyboard_reply(
            connection,
            xcb_grab_keyboard(connection, 0, static_cast<xcb_window_t>(window), XCB_CURRENT_TIME,
                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
            nullptr));
        m_held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
        const bool busy = reply && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
                                    reply->status == XCB_GRAB_STATUS_FROZEN);
        if (m_held || !busy || std::chrono::steady_clock::now() >= deadline)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

KeyboardGrab::~KeyboardGrab() {
    if (!m_held)
        return;
    // Qt may already have closed its connection when the program ends; the server then
    // released the grab itself.
    if (xcb_connection_t* connection = XConnection::get()) {
        xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
        xcb_flush(connection);
    }
}

} // namespace glanzer
