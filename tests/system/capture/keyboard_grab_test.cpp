// The overlay's hold on the keyboard against another program holding it, on the tests' X server.
#include "platform/keyboard_grab.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>

using namespace glanzer;

namespace {

using namespace std::chrono_literals;

// Another program, on a connection of its own, holding the keyboard on its root window.
class OtherProgram {
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr)) {}
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    bool grab() {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_grab_keyboard_reply_t* reply =
            xcb_grab_keyboard_reply(m_connection,
                                    xcb_grab_keyboard(m_connection, 0, root, XCB_CURRENT_TIME,
                                                      XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
                                    nullptr);
        const bool held = reply != nullptr && reply->status == XCB_GRAB_STATUS_SUCCESS;
        std::free(reply);
        return held;
    }
    void release() {
        xcb_ungrab_keyboard(m_connection, XCB_CURRENT_TIME);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
};

// Lets events run until `condition` holds, for five seconds at most.
bool waitUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QTest::qWait(5);
    return condition();
}

TEST(KeyboardGrab, WaitsOutAShortHoldOfAnotherProgramAndGivesUpOnALongOne) {
    QWidget window;
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OtherProgram other;

    ASSERT_TRUE(other.grab());
    {
        KeyboardGrab grab(window.winId());
        QSignalSpy granted(&grab, &KeyboardGrab::granted);
        QSignalSpy refused(&grab, &KeyboardGrab::refused);
        grab.start();
        // The attempt does not wait for the other program: the event loop runs meanwhile.
        EXPECT_FALSE(grab.isHeld());
        EXPECT_EQ(granted.count() + refused.count(), 0);
        // The other program lets go a tenth of a second later, from the event loop.
        QTimer::singleShot(100ms, [&other] { other.release(); });
        EXPECT_TRUE(waitUntil([&] { return granted.count() + refused.count() > 0; }));
        EXPECT_EQ(granted.count(), 1) << "a hold of a tenth of a second must not cost the overlay its keys";
        EXPECT_EQ(refused.count(), 0);
        EXPECT_TRUE(grab.isHeld());
        EXPECT_FALSE(other.grab()) << "ours now";
    }

    // The release goes on our connection, the other program's grab on its own: the server may
    // serve the grab first, so the other program asks until the release has been served.
    ASSERT_TRUE(waitUntil([&other] { return other.grab(); }))
        << "the keyboard is given back when the grab goes";
    KeyboardGrab refusedGrab(window.winId());
    QSignalSpy granted(&refusedGrab, &KeyboardGrab::granted);
    QSignalSpy refused(&refusedGrab, &KeyboardGrab::refused);
    refusedGrab.start();
    EXPECT_TRUE(waitUntil([&] { return refused.count() > 0; }));
    EXPECT_EQ(refused.count(), 1);
    EXPECT_EQ(granted.count(), 0);
    EXPECT_FALSE(refusedGrab.isHeld());
    other.release();
}

} // namespace
