// The overlay's hold on the keyboard against another program holding it, on the tests' X server.
#include "platform/keyboard_grab.h"

#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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

TEST(KeyboardGrab, WaitsOutAShortHoldOfAnotherProgramAndGivesUpOnALongOne) {
    QWidget window;
    window.resize(60, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    OtherProgram other;

    ASSERT_TRUE(other.grab());
    {
        std::thread releaser([&other] {
            std::this_thread::sleep_for(100ms);
            other.release();
        });
        const KeyboardGrab grab(window.winId());
        releaser.join();
        EXPECT_TRUE(grab.held()) << "a hold of a tenth of a second must not cost the overlay its keys";
    }

    ASSERT_TRUE(other.grab()) << "the keyboard is given back when the grab goes";
    const KeyboardGrab refused(window.winId());
    EXPECT_FALSE(refused.held());
    other.release();
}

} // namespace
