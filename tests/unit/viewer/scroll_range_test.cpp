#include "viewer/scroll_range.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace glanzer::ScrollRange {
void PrintTo(const Range& r, std::ostream* os) {
    *os << "{" << r.maximum << ", " << r.pageStep << "}";
}
} // namespace glanzer::ScrollRange

namespace {

struct Case {
    const char* name;
    int viewport;
    int picture;
    ScrollRange::Range expected;
};

TEST(ScrollRange, RangesFollowTheDistanceBetweenViewportAndPicture) {
    const Case cases[] = {
        {"1920 wide", 385, 1920, {1535, 153}},
        {"1080 tall", 249, 1080, {831, 83}},
        {"smaller picture gets the free space", 385, 100, {285, 28}},
        {"same size", 385, 385, {0, 0}},
        {"range below ten has no page step", 385, 394, {9, 0}},
        {"empty picture", 385, 0, {385, 38}},
        {"wider than 16 bits can count", 385, 70000, {69615, 6961}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollRange::rangeFor(c.viewport, c.picture), c.expected) << c.name;
}

} // namespace
