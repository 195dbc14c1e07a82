// The rules of the marks, from tables: what a drag makes, what a press hits, how steps count,
// how a pixelation is cut into blocks, and what a crop keeps.
#include "edit/shape.h"

#include <gtest/gtest.h>

#include <ostream>

using namespace glanzer;

// Failed expectations show points and boxes by their coordinates.
inline void PrintTo(const QPoint& p, std::ostream* os) {
    *os << "(" << p.x() << "," << p.y() << ")";
}
// Google Test calls these to print points and rectangles in failure messages.
inline void PrintTo(const QRect& r, std::ostream* os) {
    *os << "(" << r.x() << "," << r.y() << " " << r.width() << "x" << r.height() << ")";
}

namespace {

// Every drag, text and crop here is clipped to this picture: x runs from 0 to 200 and y from 0 to
// 100, both ends included, as the clipped endpoints show.
const QSize picture(200, 100);

// Describes one drag: the points from press to release, whether a shape results, and the start,
// end and path length that shape should have.
struct DragCase {
    const char* name;
    Tool tool;
    QList<QPoint> points;
    bool makes;
    QPoint start;
    QPoint end;
    int pathLength;
};

TEST(Shapes, ADragMakesTheToolsShapeWithinThePicture) {
    // Only the endpoints are clamped: (500,40) becomes (200,40) and keeps its y. A rectangle
    // dragged up and left keeps its press as start, unsorted. A pen drops repeated points, so four
    // points with one repeat leave a path of three. A stroke whose points are all the same makes
    // nothing.
    const DragCase cases[] = {
        {"arrow", Tool::Arrow, {{10, 10}, {50, 60}}, true, {10, 10}, {50, 60}, 0},
        {"arrow without length", Tool::Arrow, {{10, 10}, {10, 10}}, false, {}, {}, 0},
        {"line off the right edge is clipped",
         Tool::Line,
         {{10, 10}, {500, 40}},
         true,
         {10, 10},
         {200, 40},
         0},
        {"line from outside, above the left", Tool::Line, {{-20, -5}, {30, 30}}, true, {0, 0}, {30, 30}, 0},
        {"rectangle dragged up and left", Tool::Rectangle, {{80, 70}, {20, 10}}, true, {80, 70}, {20, 10}, 0},
        {"rectangle without height", Tool::Rectangle, {{10, 20}, {90, 20}}, false, {}, {}, 0},
        {"ellipse wholly off the picture", Tool::Ellipse, {{300, 10}, {400, 50}}, false, {}, {}, 0},
        {"mask", Tool::Mask, {{0, 0}, {200, 100}}, true, {0, 0}, {200, 100}, 0},
        {"pixelation below the bottom", Tool::Pixelate, {{10, 90}, {40, 300}}, true, {10, 90}, {40, 100}, 0},
        {"step on a click", Tool::Step, {{33, 44}}, true, {33, 44}, {33, 44}, 0},
        {"step stays where pressed", Tool::Step, {{33, 44}, {60, 60}}, true, {33, 44}, {33, 44}, 0},
        {"pen keeps its path, repeats dropped",
         Tool::Pen,
         {{1, 1}, {1, 1}, {5, 5}, {9, 2}},
         true,
         {1, 1},
         {9, 2},
         3},
        {"pen off the edge", Tool::Pen, {{190, 50}, {250, 50}, {260, 60}}, true, {190, 50}, {200, 60}, 3},
        {"pen that never moved", Tool::Pen, {{4, 4}, {4, 4}}, false, {}, {}, 0},
        {"highlighter", Tool::Highlighter, {{10, 50}, {90, 50}}, true, {10, 50}, {90, 50}, 2},
        {"selection makes nothing", Tool::Select, {{1, 1}, {50, 50}}, false, {}, {}, 0},
        {"text is typed, not dragged", Tool::Text, {{1, 1}, {50, 50}}, false, {}, {}, 0},
        {"crop is no shape", Tool::Crop, {{1, 1}, {50, 50}}, false, {}, {}, 0},
        {"no point", Tool::Line, {}, false, {}, {}, 0},
    };
    // A non-default colour, expected to come through unchanged in every shape made.
    ShapeStyle style;
    style.colour = Qt::blue;
    for (const DragCase& c : cases) {
        const std::optional<Shape> shape = Shapes::fromDrag(c.tool, style, c.points, picture);
        ASSERT_EQ(shape.has_value(), c.makes) << c.name;
        if (!shape)
            continue;
        EXPECT_EQ(shape->kind, c.tool) << c.name;
        EXPECT_EQ(shape->start, c.start) << c.name;
        EXPECT_EQ(shape->end, c.end) << c.name;
        EXPECT_EQ(shape->path.size(), c.pathLength) << c.name;
        EXPECT_EQ(shape->style, style) << c.name;
    }
}

TEST(Shapes, TextNeedsSomethingToShow) {
    // Empty or blank text makes no shape. A press past the right edge is clamped to x 200, and
    // non-Latin text is kept as typed.
    EXPECT_FALSE(Shapes::textAt({5, 5}, QString(), {}, picture));
    EXPECT_FALSE(Shapes::textAt({5, 5}, QStringLiteral("   "), {}, picture));
    const std::optional<Shape> text = Shapes::textAt({250, 5}, QStringLiteral("Ωμέγα 東京"), {}, picture);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->start, QPoint(200, 5));
    EXPECT_EQ(text->text, QStringLiteral("Ωμέγα 東京"));
}

// Builds a shape with style width 2 and font size 24. The hit and handle expectations below assume
// these values.
Shape shape(Tool tool, QPoint start, QPoint end, QList<QPoint> path = {}) {
    Shape s;
    s.kind = tool;
    s.start = start;
    s.end = end;
    s.path = std::move(path);
    s.style.width = 2;
    s.style.fontSize = 24;
    return s;
}

TEST(Shapes, APressHitsTheTopmostShapeUnderIt) {
    const QList<Shape> shapes = {
        shape(Tool::Rectangle, {10, 10}, {100, 80}),                               // 0
        shape(Tool::Line, {0, 0}, {200, 100}),                                     // 1: the diagonal
        shape(Tool::Pen, {150, 10}, {190, 10}, {{150, 10}, {170, 30}, {190, 10}}), // 2
        shape(Tool::Step, {160, 80}, {160, 80}),                                   // 3: radius 16
        shape(Tool::Text, {20, 85}, {20, 85}),                                     // 4
    };
    // The text sizes run parallel to the shapes, and only the text shape, index 4, has one: 40 by
    // 12.
    const QList<QSize> textSizes = {{}, {}, {}, {}, QSize(40, 12)};
    struct Case {
        const char* name;
        QPoint at;
        std::optional<int> expected;
    };
    // Later shapes lie on top, so at (50,25), which is in the box and on the line, the line wins.
    // (50,28) is |50 − 2·28|/√5 ≈ 2.7 from the line y = x/2, within the tolerance of 3. The step's
    // edge at (160,96) is 16 from its centre, while (160,100) is 20. The text box ends at x 60, so
    // 66 lies beyond it even with the tolerance.
    const Case cases[] = {
        {"inside the box, off the line", {80, 20}, 0},
        {"on the line, over the box", {50, 25}, 1},
        {"near the line, within the tolerance", {50, 28}, 1},
        {"far from all", {195, 60}, std::nullopt},
        {"on the stroke's middle point", {170, 31}, 2},
        {"between the stroke's arms", {170, 12}, std::nullopt},
        {"on the step's edge", {160, 96}, 3},
        {"just outside the step", {160, 100}, std::nullopt},
        {"in the text's box", {55, 90}, 4},
        {"right of the text's box", {66, 90}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shapes::hit(shapes, c.at, 3, textSizes), c.expected) << c.name;
}

TEST(Shapes, StepsCountOnTheirOwnInOrder) {
    const Shape step = shape(Tool::Step, {1, 1}, {1, 1});
    const Shape line = shape(Tool::Line, {1, 1}, {9, 9});
    struct Case {
        const char* name;
        QList<Shape> shapes;
        QList<int> numbers;
    };
    // Non-steps get 0 and steps count from 1 in list order, so removing a step renumbers every
    // step after it.
    const Case cases[] = {
        {"none", {}, {}},
        {"three steps", {step, step, step}, {1, 2, 3}},
        {"other shapes between", {line, step, line, step}, {0, 1, 0, 2}},
        {"a step removed: the next takes its number", {step, line, step}, {1, 0, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shapes::stepNumbers(c.shapes), c.numbers) << c.name;
}

TEST(Shapes, APixelationIsCutIntoBlocksNoSmallerThanAsked) {
    struct Case {
        const char* name;
        QRect area;
        int blockSize;
        int columns;
        int rows;
    };
    // The side is raised to smallestBlock, which is 12 by the third case (48/12 = 4, 24/12 = 2).
    // Columns are the width over the side, rounded down but at least one. 70/16 gives 4 columns,
    // so the 6 spare pixels are spread over them, and a width of 8 still gives one column.
    const Case cases[] = {
        {"exact multiple", {0, 0, 64, 32}, 16, 4, 2},
        {"remainder spread over the blocks", {5, 7, 70, 33}, 16, 4, 2},
        {"too small a size is raised to 12", {0, 0, 48, 24}, 4, 4, 2},
        {"area narrower than a block: one block", {10, 10, 8, 50}, 16, 1, 3},
        {"one pixel", {3, 3, 1, 1}, 16, 1, 1},
        {"large blocks", {0, 0, 1000, 500}, 100, 10, 5},
    };
    for (const Case& c : cases) {
        const QList<QRect> blocks = Shapes::pixelBlocks(c.area, c.blockSize);
        ASSERT_EQ(blocks.size(), c.columns * c.rows) << c.name;
        const int side = std::max(c.blockSize, Shapes::smallestBlock);
        QRect covered;
        qint64 pixels = 0;
        for (const QRect& block : blocks) {
            EXPECT_TRUE(c.area.contains(block)) << c.name;
            EXPECT_GE(block.width(), std::min(side, c.area.width())) << c.name;
            EXPECT_GE(block.height(), std::min(side, c.area.height())) << c.name;
            covered |= block;
            pixels += qint64(block.width()) * block.height();
        }
        // Together the blocks cover the area once, no pixel twice and none left out.
        EXPECT_EQ(covered, c.area) << c.name;
        EXPECT_EQ(pixels, qint64(c.area.width()) * c.area.height()) << c.name;
    }
    // An empty area gives no blocks.
    EXPECT_TRUE(Shapes::pixelBlocks(QRect(), 16).isEmpty());
}

TEST(Shapes, ACropIsNormalisedClippedAndNeverEmpty) {
    struct Case {
        const char* name;
        QPoint press;
        QPoint release;
        std::optional<QRect> expected;
    };
    // The crop is press and release sorted and clipped to the picture. A click, a drag with no
    // height, or a box wholly outside leaves no area and gives nothing.
    const Case cases[] = {
        {"down and right", {10, 20}, {60, 70}, QRect(10, 20, 50, 50)},
        {"up and left", {60, 70}, {10, 20}, QRect(10, 20, 50, 50)},
        {"past every edge", {-50, -50}, {900, 900}, QRect(0, 0, 200, 100)},
        {"a click", {30, 30}, {30, 30}, std::nullopt},
        {"a flat drag", {30, 30}, {90, 30}, std::nullopt},
        {"wholly right of the picture", {300, 10}, {400, 90}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shapes::cropBetween(c.press, c.release, picture), c.expected) << c.name;
}

TEST(Shapes, ADraggedShapeMovesOrTakesItsEndWhereDropped) {
    const Shape pen = shape(Tool::Pen, {1, 1}, {5, 5}, {{1, 1}, {3, 4}, {5, 5}});
    // Moving adds the offset to every path point as well as to start and end.
    const Shape movedPen = Shapes::moved(pen, {10, -1});
    EXPECT_EQ(movedPen.path, QList<QPoint>({{11, 0}, {13, 3}, {15, 4}}));
    EXPECT_EQ(movedPen.start, QPoint(11, 0));
    EXPECT_EQ(movedPen.end, QPoint(15, 4));

    const Shape box = shape(Tool::Rectangle, {10, 10}, {50, 40});
    struct Case {
        const char* name;
        const Shape& shape;
        QPoint at;
        Shapes::Handle handle;
    };
    // A box's handles are found within the tolerance of 3 of its start or end; the cases test
    // points one pixel off each. A pen stroke has no handle, even at its own end point.
    const Case cases[] = {
        {"box's far corner", box, {51, 41}, Shapes::Handle::End},
        {"box's near corner", box, {9, 10}, Shapes::Handle::Start},
        {"box's middle", box, {30, 25}, Shapes::Handle::None},
        {"a stroke only moves", pen, {5, 5}, Shapes::Handle::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Shapes::handleAt(c.shape, c.at, 3), c.handle) << c.name;
    // Dragging the end handle to (300,90) clamps x to the picture's 200 and leaves the start where
    // it was.
    const Shape resized = Shapes::reshaped(box, Shapes::Handle::End, {300, 90}, picture);
    EXPECT_EQ(resized.start, QPoint(10, 10));
    EXPECT_EQ(resized.end, QPoint(200, 90));
}

} // namespace
