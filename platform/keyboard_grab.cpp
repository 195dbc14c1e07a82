#include "platform/keyboard_grab.h"

#include "platform/x_connection.h"

namespace glanzer {

KeyboardGrab::KeyboardGrab(WId window, QObject* parent)
    : QObject(parent)
    , m_window(window) {
    m_retry.setInterval(retryEvery);
    m_retry.setSingleShot(true);
    connect(&m_retry, &QTimer::timeout, this, &KeyboardGrab::attempt);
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

void KeyboardGrab::start() {
    m_since.start();
    attempt();
}

void KeyboardGrab::attempt() {
    xcb_connection_t* connection = XConnection::get();
    if (connection == nullptr || m_window == 0) {
        emit refused();
        return;
    }
    // Key events go to the window (owner_events off), and neither device is frozen.
    const XConnection::Reply<xcb_grab_keyboard_reply_t> reply(
        xcb_grab_keyboard_reply(connection,
                                xcb_grab_keyboard(connection, 0, static_cast<xcb_window_t>(m_window),
                                                  XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                nullptr));
    m_held = reply && reply->status == XCB_GRAB_STATUS_SUCCESS;
    if (m_held) {
        emit granted();
        return;
    }
    const bool busy = reply && (reply->status == XCB_GRAB_STATUS_ALREADY_GRABBED ||
                                reply->status == XCB_GRAB_STATUS_FROZEN);
    if (busy && std::chrono::milliseconds(m_since.elapsed()) < retryFor) {
        m_retry.start();
        return;
    }
    emit refused();
}

} // namespace glanzer
