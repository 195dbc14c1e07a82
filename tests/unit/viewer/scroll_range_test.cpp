/*
 * Checks ScrollRange's arithmetic for a scrolled, zoomed picture, along one axis at a time.
 * rangeFor gives the scroll maximum as how far the picture reaches beyond the viewport, never
 * below 0. It takes the page step from the viewport and the single step as a tenth of the
 * viewport, rounded down but at least 1. zoomedBy multiplies the zoom by 1.25 per step, within
 * leastZoom and greatestZoom. fittingZoom and zoomedSize give the zoom that shows a whole picture
 * and the size a picture has at a zoom.
 */
#include "viewer/scroll_range.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace glanzer::ScrollRange {
// Google Test finds this overload in Range's own namespace and uses it to print ranges in failure
// messages.
void PrintTo(const Range& r, std::ostream* os) {
    *os << "{" << r.maximum << ", " << r.pageStep << ", " << r.singleStep << "}";
}
} // namespace glanzer::ScrollRange

namespace {

struct Case {
    const char* name;
    int viewport;
    int picture;
    ScrollRange::Range expected;
};

TEST(ScrollRange, RangesAreThePictureBeyondTheViewportAndStepsFollowTheViewport) {
    // 385 wide over 1920 gives 1920 − 385 = 1535 and a step of 38 from 38.5. A 5-pixel viewport's
    // tenth, 0, is raised to 1, and a viewport of 0 leaves the whole picture to scroll.
    const Case cases[] = {
        {"1920 wide", 385, 1920, {1535, 385, 38}},
        {"1080 tall", 249, 1080, {831, 249, 24}},
        {"smaller picture does not scroll", 385, 100, {0, 385, 38}},
        {"same size", 385, 385, {0, 385, 38}},
        {"one pixel beyond", 385, 386, {1, 385, 38}},
        {"empty picture", 385, 0, {0, 385, 38}},
        {"tiny viewport still steps by a pixel", 5, 100, {95, 5, 1}},
        {"no viewport yet", 0, 100, {100, 0, 1}},
        {"wider than 16 bits can count", 385, 70000, {69615, 385, 38}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollRange::rangeFor(c.viewport, c.picture), c.expected) << c.name;
}

TEST(ScrollRange, ZoomStepsFitAndSizes) {
    // One step is 1.25 and minus one step is 1 / 1.25 = 0.8. Two steps give 1.25² = 1.5625, and
    // 100 steps either way stop at the bounds.
    EXPECT_DOUBLE_EQ(ScrollRange::zoomedBy(1, 1), 1.25);
    EXPECT_DOUBLE_EQ(ScrollRange::zoomedBy(1, -1), 0.8);
    EXPECT_DOUBLE_EQ(ScrollRange::zoomedBy(1, 2), 1.5625);
    EXPECT_DOUBLE_EQ(ScrollRange::zoomedBy(1, 100), ScrollRange::greatestZoom);
    EXPECT_DOUBLE_EQ(ScrollRange::zoomedBy(1, -100), ScrollRange::leastZoom);

    const struct {
        int viewportWidth, viewportHeight, pictureWidth, pictureHeight;
        double zoom;
    } fits[] = {
        {400, 300, 1920, 1080, 400.0 / 1920}, // the width decides
        {400, 300, 1080, 1920, 300.0 / 1920}, // the height decides
        {400, 300, 200, 100, 1},              // already whole: not enlarged
        {400, 300, 400, 300, 1},
        {400, 300, 0, 0, 1},
        {0, 0, 1920, 1080, 1},
    };
    for (const auto& f : fits)
        EXPECT_DOUBLE_EQ(
            ScrollRange::fittingZoom(f.viewportWidth, f.viewportHeight, f.pictureWidth, f.pictureHeight),
            f.zoom)
            << f.pictureWidth << "x" << f.pictureHeight;

    EXPECT_EQ(ScrollRange::zoomedSize(1920, 400.0 / 1920), 400);
    EXPECT_EQ(ScrollRange::zoomedSize(1080, 400.0 / 1920), 225);
    // 3 × 0.0625 = 0.1875 rounds up to 1: a picture with any size keeps at least one pixel, while
    // 0 stays 0.
    EXPECT_EQ(ScrollRange::zoomedSize(3, 0.0625), 1);
    EXPECT_EQ(ScrollRange::zoomedSize(0, 2), 0);
    EXPECT_EQ(ScrollRange::zoomedSize(100, 1.25), 125);
}

} // namespace
