// The monitor's part of a picture of the whole desktop, in the picture's own pixels, whatever
// the scale the picture was taken at.
#include "capture/monitor_area.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest show a failing rectangle as x,y width x height.
void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

using namespace glanzer;

namespace {

TEST(MonitorArea, CutInThePicturesPixels) {
    struct Case {
        const char* what;
        QSize picture;
        QRect desktop;
        QRect monitor;
        QRect expected;
    };
    // The scale is the picture's size over the desktop's, and the monitor is taken relative to the
    // desktop's corner: with a desktop starting at -800, a monitor at -800 cuts from 0. A monitor
    // reaching beyond the desktop is cut at its edge, so 1000 + 1920 becomes a width of 920.
    const Case cases[] = {
        {"one monitor", {1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"the second of two side by side",
         {3840, 1080},
         {0, 0, 3840, 1080},
         {1920, 0, 1920, 1080},
         {1920, 0, 1920, 1080}},
        {"a smaller one below", {1920, 1680}, {0, 0, 1920, 1680}, {0, 1080, 800, 600}, {0, 1080, 800, 600}},
        {"a desktop that does not start at 0",
         {2720, 1080},
         {-800, 0, 2720, 1080},
         {-800, 0, 800, 600},
         {0, 0, 800, 600}},
        {"a monitor larger than the root window holds",
         {1920, 1080},
         {0, 0, 1920, 1080},
         {1000, 0, 1920, 1080},
         {1000, 0, 920, 1080}},
        {"everything at scale 2", {3840, 2160}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}, {0, 0, 3840, 2160}},
        {"the second output at scale 2",
         {7680, 2160},
         {0, 0, 3840, 1080},
         {1920, 0, 1920, 1080},
         {3840, 0, 3840, 2160}},
        {"scale 1.5 rounds to whole pixels",
         {2880, 1620},
         {0, 0, 1920, 1080},
         {640, 360, 641, 361},
         {960, 540, 962, 542}},
        {"scale 1.5 on the second output",
         {4200, 1620},
         {0, 0, 2800, 1080},
         {1280, 0, 1520, 1080},
         {1920, 0, 2280, 1620}},
    };
    // At scale 1.5 each edge is scaled on its own: 640 and 640 + 641 = 1281 become 960 and 1921.5,
    // taken as 1922. The width is therefore 962 rather than 641 x 1.5 = 961.5.
    for (const Case& c : cases)
        EXPECT_EQ(MonitorArea::cut(c.picture, c.desktop, c.monitor), c.expected) << c.what;
}

TEST(MonitorArea, NothingToCutWhereThePictureIsNotTheDesktop) {
    struct Case {
        const char* what;
        QSize picture;
        QRect desktop;
        QRect monitor;
    };
    // The picture must be the desktop at one scale on both sides: 3840 x 1080 over 1920 x 1080 is
    // 2 across but 1 down. An empty picture, desktop or monitor, or a monitor outside the desktop,
    // gives an empty rect.
    const Case cases[] = {
        {"another shape", {1920, 1200}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"scaled one way only", {3840, 1080}, {0, 0, 1920, 1080}, {0, 0, 960, 1080}},
        {"a monitor outside", {1920, 1080}, {0, 0, 1920, 1080}, {1920, 0, 1920, 1080}},
        {"no picture", {0, 0}, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"no desktop", {1920, 1080}, {}, {0, 0, 1920, 1080}},
        {"no monitor", {1920, 1080}, {0, 0, 1920, 1080}, {}},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(MonitorArea::cut(c.picture, c.desktop, c.monitor).isEmpty()) << c.what;
}

} // namespace
