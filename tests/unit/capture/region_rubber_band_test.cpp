#include "capture/rubber_band.h"

#include <gtest/gtest.h>

#include <limits>
#include <ostream>

using namespace glanzer;

void PrintTo(const RubberBand& b, std::ostream* os) {
    *os << "{(" << b.anchor.x() << ", " << b.anchor.y() << ") to (" << b.corner.x() << ", " << b.corner.y()
        << (b.visible ? "), shown}" : ")}");
}

void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}

namespace {

using namespace RubberBandRules;

constexpr int most = std::numeric_limits<int>::max();
constexpr int least = std::numeric_limits<int>::min();
constexpr int far = 1 << 30;

RubberBand band(QPoint anchor, QPoint corner) {
    return {anchor, corner, true};
}

TEST(RegionRubberBand, PressStartsANewBandThatAStretchFollows) {
    EXPECT_EQ(press({640, 480}), band({640, 480}, {640, 480}));
    const RubberBand drawn = stretch(press({100, 200}), {400, 400});
    EXPECT_EQ(drawn, band({100, 200}, {400, 400}));
    // A band that shrinks back, or crosses its anchor, keeps following the pointer.
    EXPECT_EQ(stretch(drawn, {50, 205}), band({100, 200}, {50, 205}));
    EXPECT_EQ(press({7, 9}), band({7, 9}, {7, 9})) << "a new press forgets the band before";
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

TEST(RegionRubberBand, AreaIsTheSameWhicheverWayTheBandWasDrawn) {
    struct Case {
        QPoint anchor;
        QPoint corner;
        QRect area;
        bool selection;
    };
    const Case cases[] = {
        // The four directions between the same two corners.
        {{300, 300}, {600, 500}, {300, 300, 300, 200}, true},
        {{600, 500}, {300, 300}, {300, 300, 300, 200}, true},
        {{600, 300}, {300, 500}, {300, 300, 300, 200}, true},
        {{300, 500}, {600, 300}, {300, 300, 300, 200}, true},
        // A click, and releases within two pixels of the press, select nothing.
        {{500, 400}, {500, 400}, {500, 400, 0, 0}, false},
        {{500, 400}, {502, 402}, {500, 400, 2, 2}, false},
        {{500, 400}, {498, 398}, {498, 398, 2, 2}, false},
        {{500, 400}, {503, 401}, {500, 400, 3, 1}, true},
        {{500, 400}, {499, 397}, {499, 397, 1, 3}, true},
        // No pixels in one direction: nothing, however long the other.
        {{500, 400}, {800, 400}, {500, 400, 300, 0}, false},
        {{500, 400}, {500, 100}, {500, 100, 0, 300}, false},
        // Far beyond any screen: capped, no overflow on the way, even with no width.
        {{most, most}, {least, least}, {-far, -far, far, far}, true},
        {{-5, -5}, {most, most}, {-5, -5, far, far}, true},
        {{least, 0}, {least, 100}, {-far, 0, 0, 100}, false},
    };
    for (const Case& c : cases) {
        const RubberBand b = band(c.anchor, c.corner);
        EXPECT_EQ(area(b), c.area) << c.anchor.x() << "," << c.anchor.y() << " to " << c.corner.x() << ","
                                   << c.corner.y();
        EXPECT_EQ(isSelection(b), c.selection)
            << c.anchor.x() << "," << c.anchor.y() << " to " << c.corner.x() << "," << c.corner.y();
    }
    EXPECT_FALSE(isSelection({{0, 0}, {300, 200}, false})) << "a hidden band selects nothing";
}

TEST(RegionRubberBand, ArrowKeysMoveTheLastCornerByOnePixelOrTenWithShiftWithinThePicture) {
    const QSize screen(1920, 1080);
    struct Case {
        RubberBand before;
        int key;
        Qt::KeyboardModifiers modifiers;
        QPoint corner;
    };
    const Case cases[] = {
        {band({100, 100}, {400, 300}), Qt::Key_Left, {}, {399, 300}},
        {band({100, 100}, {400, 300}), Qt::Key_Right, {}, {401, 300}},
        {band({100, 100}, {400, 300}), Qt::Key_Up, {}, {400, 299}},
        {band({100, 100}, {400, 300}), Qt::Key_Down, {}, {400, 301}},
        {band({100, 100}, {400, 300}), Qt::Key_Left, Qt::ShiftModifier, {390, 300}},
        {band({100, 100}, {400, 300}), Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier, {400, 310}},
        // The corner crosses the anchor like the pointer would.
        {band({100, 100}, {101, 100}), Qt::Key_Left, Qt::ShiftModifier, {91, 100}},
        // It stops at the picture's edges: the left and top one, the right and bottom one.
        {band({100, 100}, {4, 3}), Qt::Key_Up, Qt::ShiftModifier, {4, 0}},
        {band({100, 100}, {4, 3}), Qt::Key_Left, Qt::ShiftModifier, {0, 3}},
        {band({100, 100}, {1915, 1079}), Qt::Key_Right, Qt::ShiftModifier, {1920, 1079}},
        {band({100, 100}, {1920, 1080}), Qt::Key_Down, {}, {1920, 1080}},
        // Other keys leave it.
        {band({100, 100}, {400, 300}), Qt::Key_A, {}, {400, 300}},
        {band({100, 100}, {400, 300}), Qt::Key_PageUp, {}, {400, 300}},
    };
    for (const Case& c : cases) {
        const RubberBand after = nudge(c.before, c.key, c.modifiers, screen);
        EXPECT_EQ(after, (RubberBand{c.before.anchor, c.corner, true})) << c.key << " " << int(c.modifiers);
    }
    const RubberBand hidden{{10, 10}, {20, 20}, false};
    EXPECT_EQ(nudge(hidden, Qt::Key_Left, {}, screen), hidden) << "no band, nothing to move";
}

TEST(RegionRubberBand, CropIsTheSelectionCutToThePicture) {
    const QSize screen(1920, 1080);
    struct Case {
        RubberBand band;
        QSize picture;
        QRect expected;
    };
    const Case cases[] = {
        {band({10, 20}, {310, 220}), screen, {10, 20, 300, 200}},
        {band({310, 220}, {10, 20}), screen, {10, 20, 300, 200}},
        {band({0, 0}, {1920, 1080}), screen, {0, 0, 1920, 1080}},
        {band({1920, 1080}, {0, 0}), screen, {0, 0, 1920, 1080}},
        {band({1916, 1076}, {1920, 1080}), screen, {1916, 1076, 4, 4}},
        // Dragged past the picture's edge (a pointer beyond the overlay).
        {band({1800, 1000}, {2300, 1400}), screen, {1800, 1000, 120, 80}},
        {band({10, 7}, {-40, -3}), screen, {0, 0, 10, 7}},
        // Wholly outside: nothing to copy.
        {band({2500, 1200}, {2510, 1210}), screen, {}},
        {band({-40, 500}, {-20, 510}), screen, {}},
        // No selection: a click, a line, a hidden band.
        {band({500, 400}, {500, 400}), screen, {}},
        {band({500, 400}, {502, 401}), screen, {}},
        {band({500, 400}, {900, 400}), screen, {}},
        {{{10, 20}, {310, 220}, false}, screen, {}},
        {band({10, 10}, {15, 15}), QSize(), {}},
        {band({10, 10}, {15, 15}), QSize(0, 1080), {}},
        // Ends beyond the range of int (a far pointer, clamped): no overflow on the way.
        {band({most, most}, {least, least}), screen, {0, 0, 1920, 1080}},
        {band({-5, -5}, {most, most}), screen, {0, 0, 1920, 1080}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cropRect(c.band, c.picture), c.expected) << ::testing::PrintToString(c.band);
}

TEST(RegionRubberBand, SizeReadoutSitsBelowTheSelectionOrAboveOrInsideAndStaysOnTheScreen) {
    const QSize screen(1920, 1080);
    const QSize label(80, 20);
    struct Case {
        QRect selection;
        QPoint at;
    };
    const Case cases[] = {
        {{300, 300, 300, 200}, {520, 504}},  // below, right-aligned
        {{300, 900, 300, 170}, {520, 876}},  // no room below: above
        {{300, 0, 300, 1080}, {520, 1056}},  // room on neither side: inside the bottom edge
        {{0, 300, 40, 100}, {0, 404}},       // narrower than the label: kept on the screen
        {{1900, 300, 20, 100}, {1840, 404}}, // at the right edge
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelPosition(c.selection, label, screen), c.at)
            << c.selection.x() << "," << c.selection.y();
}

TEST(RegionRubberBand, PointerPositionsBecomeDevicePixelsRoundedTiesToEvenAndClamped) {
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
