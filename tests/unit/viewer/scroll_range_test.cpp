#include "viewer/scroll_range.h"

#include <gtest/gtest.h>

namespace ScrollRange {
void PrintTo(const Range& r, std::ostream* os) {
    *os << "{" << r.maximum << ", " << r.pageStep << ", " << r.twipsPerStep << "}";
}
} // namespace ScrollRange

namespace {

// The viewport's inner size at 15 twips per pixel: 385 × 249 pixels.
constexpr double viewportWidth = 5775;
constexpr double viewportHeight = 3735;

struct Case {
    const char* name;
    double viewport;
    double picture;
    ScrollRange::Range expected;
};

TEST(ScrollRange, RangesFollowTheDistanceBetweenViewportAndPicture) {
    const Case cases[] = {
        {"1920 wide", viewportWidth, 1920 * 15, {23025, 2302, 1}},
        {"1080 tall", viewportHeight, 1080 * 15, {12465, 1246, 1}},
        {"smaller picture gets the free space", viewportWidth, 100 * 15, {4275, 427, 1}},
        {"same size", viewportWidth, viewportWidth, {0, 0, 1}},
        {"range below ten has no page step", viewportWidth, viewportWidth + 9, {9, 0, 1}},
        {"half a twip rounds to even (down)", 100.5, 100, {0, 0, 1}},
        {"one and a half rounds to even (up)", 101.5, 100, {2, 0, 1}},
        {"largest that fits", viewportWidth, viewportWidth + 32767, {32767, 3276, 1}},
        {"2569 pixels still fit", viewportWidth, 2569 * 15, {32760, 3276, 1}},
        {"one twip too far", viewportWidth, viewportWidth + 32768, {16384, 1638, 2}},
        {"3840 wide", viewportWidth, 3840 * 15, {25913, 2591, 2}},
        {"2160 tall still fits", viewportHeight, 2160 * 15, {28665, 2866, 1}},
        {"2500 tall", viewportHeight, 2500 * 15, {16883, 1688, 2}},
        {"7680 wide", viewportWidth, 7680 * 15, {27357, 2735, 4}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollRange::rangeFor(c.viewport, c.picture), c.expected) << c.name;
}

TEST(ScrollRange, TheHighestValueReachesTheLastPixelOfAnyPicture) {
    for (int pixels = 300; pixels <= 16000; pixels += 7) {
        const double distance = std::abs(viewportWidth - pixels * 15.0);
        const ScrollRange::Range r = ScrollRange::rangeFor(viewportWidth, pixels * 15.0);
        ASSERT_LE(r.maximum, ScrollRange::largestValue) << pixels;
        const int end = ScrollRange::offsetFor(r.maximum, r.twipsPerStep);
        ASSERT_GE(end, distance) << pixels;
        // Never more than a pixel beyond the end.
        ASSERT_LT(end - distance, 15) << pixels;
    }
}

} // namespace
