#include "capture/rubber_band.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <ostream>

using namespace glanzer;

void PrintTo(const RubberBand& b, std::ostream* os) {
    *os << "{" << b.left << ", " << b.top << ", " << b.width << "x" << b.height
        << (b.visible ? ", shown}" : "}");
}

void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

using namespace RubberBandRules;

TEST(RegionRubberBand, PressPlacesTheCornerShowsTheBandAndKeepsItsSize) {
    struct Case {
        RubberBand before;
        QPoint at;
        RubberBand expected;
    };
    const Case cases[] = {
        {{}, {0, 0}, {0, 0, 1, 1, true}},
        {{}, {640, 480}, {640, 480, 1, 1, true}},
        {{}, {1919, 1079}, {1919, 1079, 1, 1, true}},
        // A second button pressed mid-drag moves the corner but not the size.
        {{10, 20, 150, 80, true}, {300, 40}, {300, 40, 150, 80, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(press(c.before, c.at), c.expected) << c.at.x() << "," << c.at.y();
}

TEST(RegionRubberBand, OnlyTheLeftButtonAloneWhileDraggingMovesTheBand) {
    struct Case {
        Qt::MouseButtons buttons;
        bool dragging;
        bool acts;
    };
    const Case cases[] = {
        {Qt::LeftButton, true, true},
        {Qt::LeftButton, false, false},
        {Qt::RightButton, true, false},
        {Qt::MiddleButton, true, false},
        {Qt::LeftButton | Qt::RightButton, true, false},
        {Qt::LeftButton | Qt::MiddleButton, true, false},
        {Qt::LeftButton | Qt::BackButton, true, false},
        {Qt::NoButton, true, false},
        {Qt::NoButton, false, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(moveActs(c.buttons, c.dragging), c.acts) << int(c.buttons) << " dragging " << c.dragging;
}

TEST(RegionRubberBand, StretchGrowsRightAndDownOnlyNeverBelowOnePixel) {
    const RubberBand pressed{100, 200, 1, 1, true};
    struct Case {
        QPoint at;
        int width;
        int height;
    };
    const Case cases[] = {
        {{100, 200}, 1, 1},    // not moved
        {{101, 201}, 1, 1},    // a difference of 1 stays 1
        {{102, 203}, 2, 3},    // the first growth
        {{350, 260}, 250, 60}, // right and down
        {{50, 150}, 1, 1},     // up and left: 1 pixel in both
        {{350, 150}, 250, 1},  // right and up
        {{50, 260}, 1, 60},    // left and down
        {{-5000, -5000}, 1, 1},
        {{std::numeric_limits<int>::max(), std::numeric_limits<int>::min()},
         std::numeric_limits<int>::max() - 100,
         1},
    };
    for (const Case& c : cases) {
        const RubberBand b = stretch(pressed, c.at);
        EXPECT_EQ(b, (RubberBand{100, 200, c.width, c.height, true})) << c.at.x() << "," << c.at.y();
    }
    // A band that shrinks back keeps following the pointer.
    EXPECT_EQ(stretch(stretch(pressed, {400, 400}), {110, 205}), (RubberBand{100, 200, 10, 5, true}));
}

TEST(RegionRubberBand, CropIsTheBandCutToThePicture) {
    const QSize screen(1920, 1080);
    struct Case {
        RubberBand band;
        QSize picture;
        QRect expected;
    };
    const Case cases[] = {
        {{10, 20, 300, 200, false}, screen, {10, 20, 300, 200}},
        {{0, 0, 1, 1, false}, screen, {0, 0, 1, 1}},
        {{0, 0, 1920, 1080, false}, screen, {0, 0, 1920, 1080}},
        {{1919, 1079, 1, 1, false}, screen, {1919, 1079, 1, 1}},
        // Dragged past the picture's edge (a pointer beyond the overlay).
        {{1800, 1000, 500, 400, false}, screen, {1800, 1000, 120, 80}},
        {{-40, -3, 50, 10, false}, screen, {0, 0, 10, 7}},
        // Wholly outside: the picture's pixel nearest to the corner.
        {{2500, 1200, 10, 10, false}, screen, {1919, 1079, 1, 1}},
        {{-40, 500, 20, 10, false}, screen, {0, 500, 1, 1}},
        {{10, 10, 5, 5, false}, QSize(), {}},
        {{10, 10, 5, 5, false}, QSize(0, 1080), {}},
        // Ends beyond the range of int (a far pointer, clamped): no overflow on the way.
        {{INT_MAX, INT_MAX, INT_MAX, INT_MAX, false}, screen, {1919, 1079, 1, 1}},
        {{-5, -5, INT_MAX, INT_MAX, false}, screen, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cropRect(c.band, c.picture), c.expected)
            << c.band.left << "," << c.band.top << " " << c.band.width << "x" << c.band.height;
}

TEST(RegionRubberBand, PointerPositionsBecomeDevicePixelsRoundedTiesToEvenAndClamped) {
    constexpr int most = std::numeric_limits<int>::max();
    constexpr int least = std::numeric_limits<int>::min();
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        QPointF logical;
        qreal ratio;
        QPoint device;
    };
    const Case cases[] = {
        {{0, 0}, 1, {0, 0}},
        {{640, 480}, 1, {640, 480}},
        {{150.5, 100.5}, 2, {301, 201}},
        // 301 / 1.5 is not exact in binary; it still comes back as 301.
        {{301 / 1.5, 1079 / 1.5}, 1.5, {301, 1079}},
        {{10.5, 11.5}, 1, {10, 12}}, // ties to even
        {{0.25, 0.75}, 2, {0, 2}},   // 0.5 → 0, 1.5 → 2
        {{-0.5, -1.5}, 1, {0, -2}},
        {{99.4, 99.6}, 1, {99, 100}},
        // Beyond what an int holds: the nearest int; not a number: 0.
        {{7.2e304, -7.2e304}, 1, {most, least}},
        {{2147483647.6, -2147483648.6}, 1, {most, least}},
        {{2e9, -2e9}, 2, {most, least}},
        {{1, -1}, inf, {most, least}},
        {{inf, -inf}, 1, {most, least}},
        {{nan, 5}, 1, {0, 5}},
        {{0, 3}, inf, {0, most}},
        {{4, 4}, nan, {0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(toDevicePixels(c.logical, c.ratio), c.device) << c.logical.x() << "," << c.logical.y();
}

} // namespace
