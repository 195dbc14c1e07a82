// Which part of a window a grab reads.
#include "platform/screen_grabber.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// A window no wider and no taller than the screen is read whole, wherever it lies. A window wider
// or taller is cut to its overlap with the screen in both directions, so one wholly off the screen
// leaves an empty area.
TEST(WindowGrabArea, AWindowLargerThanTheScreenIsCutToItOthersAreReadWhole) {
    const QRect screen(0, 0, 1920, 1080);
    struct Case {
        const char* what;
        QRect window;
        QRect area;
    };
    const Case cases[] = {
        {"on the screen", {100, 50, 800, 600}, {100, 50, 800, 600}},
        {"as large as the screen", {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"partly off the top left", {-200, -100, 800, 600}, {-200, -100, 800, 600}},
        {"partly off the bottom right", {1500, 900, 800, 600}, {1500, 900, 800, 600}},
        {"wholly off the screen", {3000, 3000, 100, 100}, {3000, 3000, 100, 100}},
        {"far larger than the screen", {0, 0, 30002, 30025}, {0, 0, 1920, 1080}},
        {"larger, starting off the screen", {-50, -30, 30000, 30000}, {0, 0, 1920, 1080}},
        {"wider only", {-100, 200, 2500, 300}, {0, 200, 1920, 300}},
        {"taller only, partly off the bottom", {10, 100, 300, 2000}, {10, 100, 300, 980}},
        {"one pixel wider", {0, 0, 1921, 10}, {0, 0, 1920, 10}},
        {"larger and wholly off the screen", {2000, 0, 4000, 100}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(windowGrabArea(c.window, screen), c.area) << c.what;
    // A screen that cannot be read gives no area to a window too large for it.
    EXPECT_TRUE(windowGrabArea({0, 0, 10, 10}, QRect()).isEmpty());
}

} // namespace
