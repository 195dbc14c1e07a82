// The renderer's burn-in and the editor's history, on Qt's offscreen platform: what is under a
// mask or a pixelation once burnt in, and the marks after each step of a table of edits.
#include "edit/editor.h"
#include "edit/renderer.h"
#include "viewer/picture_box.h"

#include <QLineEdit>
#include <QRandomGenerator>
#include <QTest>

#include <gtest/gtest.h>

#include <set>

using namespace glanzer;

namespace {

// A picture of random pixels: any of them left under a mark would show.
QImage noise(QSize size) {
    // Format_RGB32 stores each pixel as one 32-bit word, so each scan line can be written through
    // a QRgb pointer. The fixed seed gives the same picture on every run, so a failing comparison
    // can be replayed.
    QImage picture(size, QImage::Format_RGB32);
    QRandomGenerator random(42);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = 0xff000000u | (random.generate() & 0xffffffu);
    }
    return picture;
}

// Gathers the distinct colours of every pixel in area, both edges included, since QRect's right()
// and bottom() are the last column and row. Alpha is forced to opaque so that pixels from a format
// with alpha still compare equal to qRgb values. An area of one colour gives a set of one.
std::set<QRgb> coloursIn(const QImage& picture, const QRect& area) {
    std::set<QRgb> colours;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            colours.insert(picture.pixel(x, y) | 0xff000000u);
    return colours;
}

// The end is the top-left moved by the full width and height, one past the bottom-right that QRect
// reports. For QRect(10, 20, 50, 30) the start is (10, 20) and the end (60, 50), and the tests
// expect the burnt-in area to be exactly that QRect.
Shape boxed(Tool tool, QRect area, QColor colour = Qt::black) {
    Shape shape;
    shape.kind = tool;
    shape.start = area.topLeft();
    shape.end = area.topLeft() + QPoint(area.width(), area.height());
    shape.style.colour = colour;
    return shape;
}

TEST(Renderer, WithoutMarksThePictureLeavesAsItIs) {
    const QImage picture = noise({64, 48});
    // An equal cacheKey means the same image data came back rather than a repainted copy, so with
    // no shapes and no crop nothing is expected to be drawn.
    EXPECT_EQ(Renderer::burnIn(picture, {}, std::nullopt).cacheKey(), picture.cacheKey());
}

TEST(Renderer, UnderAMaskOnlyItsColourIsLeft) {
    const QImage picture = noise({120, 90});
    // A translucent colour chosen for a mask still hides everything.
    const QList<Shape> shapes = {boxed(Tool::Mask, QRect(10, 20, 50, 30), QColor(0, 128, 255, 60))};
    const QImage out = Renderer::burnIn(picture, shapes, std::nullopt);
    ASSERT_EQ(out.size(), picture.size());
    // The mask colour's alpha of 60 must not show. Every pixel of the 50 by 30 area is expected to
    // be the opaque colour alone.
    EXPECT_EQ(coloursIn(out, QRect(10, 20, 50, 30)), std::set<QRgb>{qRgb(0, 128, 255)});
    // Beside it, the picture is untouched.
    EXPECT_EQ(out.copy(0, 0, 10, 90), picture.copy(0, 0, 10, 90));
    EXPECT_EQ(out.copy(60, 0, 60, 90), picture.copy(60, 0, 60, 90));
    EXPECT_EQ(out.copy(0, 50, 120, 40), picture.copy(0, 50, 120, 40));
}

TEST(Renderer, APixelationLeavesOneColourABlockTheirAverage) {
    const QImage picture = noise({120, 90});
    Shape pixelation = boxed(Tool::Pixelate, QRect(7, 5, 100, 70));
    pixelation.style.blockSize = 4; // raised to the least block
    const QImage out = Renderer::burnIn(picture, QList<Shape>{pixelation}, std::nullopt);
    // The 100 by 70 area is expected to split into 40 blocks. That makes each block far larger
    // than the 4 pixels asked for, and no side may fall below Shapes::smallestBlock.
    const QList<QRect> blocks = Shapes::pixelBlocks(QRect(7, 5, 100, 70), 4);
    ASSERT_EQ(blocks.size(), 8 * 5);
    for (const QRect& block : blocks) {
        ASSERT_GE(block.width(), Shapes::smallestBlock);
        ASSERT_GE(block.height(), Shapes::smallestBlock);
        // Each block must hold a single colour, and it must be the average that averageColour
        // takes from the original picture's block, not from the output.
        EXPECT_EQ(coloursIn(out, block), std::set<QRgb>{Renderer::averageColour(picture, block)});
    }
}

TEST(Renderer, ACropKeepsItsAreaWithTheMarksInPlace) {
    const QImage picture = noise({100, 80});
    const QImage out = Renderer::burnIn(
        picture, QList<Shape>{boxed(Tool::Mask, QRect(30, 30, 10, 10), Qt::red)}, QRect(20, 25, 40, 30));
    // The output takes the crop's 40 by 30 size. The mask at (30, 30) in picture coordinates lands
    // at (10, 5) in the output, its position minus the crop's top-left (20, 25).
    ASSERT_EQ(out.size(), QSize(40, 30));
    EXPECT_EQ(coloursIn(out, QRect(10, 5, 10, 10)), std::set<QRgb>{qRgb(255, 0, 0)});
    // The output's left 10 columns lie outside the mask and must match the picture's pixels from
    // column 20 onward.
    EXPECT_EQ(out.copy(0, 0, 10, 30), picture.copy(20, 25, 10, 30));
}

TEST(Renderer, MarksLieOnThePicturesPixelsWhateverItsScale) {
    QImage picture = noise({100, 80});
    // At a ratio of 2 the picture spans 50 by 40 logical units. Shape coordinates are still
    // expected to count raw pixels, so the mask at (50, 40) stays inside the 100-pixel width and
    // is checked there.
    picture.setDevicePixelRatio(2);
    const QImage out = Renderer::burnIn(
        picture, QList<Shape>{boxed(Tool::Mask, QRect(50, 40, 20, 20), Qt::green)}, std::nullopt);
    EXPECT_EQ(out.devicePixelRatio(), 2);
    EXPECT_EQ(coloursIn(out, QRect(50, 40, 20, 20)), std::set<QRgb>{qRgb(0, 255, 0)});
    // A mask drawn one column too wide would turn this pixel green.
    EXPECT_NE(out.pixel(49, 40) | 0xff000000u, qRgb(0, 255, 0));
}

TEST(Renderer, AHighlighterOverItselfIsOneTranslucentColour) {
    // On a white ground every lit pixel is the stroke colour blended with white. If overlapping
    // parts were painted twice, a second, darker colour would appear.
    QImage picture(200, 120, QImage::Format_RGB32);
    picture.fill(Qt::white);
    Shape stroke;
    stroke.kind = Tool::Highlighter;
    stroke.style.colour = QColor(220, 0, 0);
    // Out, back over itself and across: every part of the stroke lies over another.
    stroke.path = {{20, 60}, {180, 60}, {30, 62}, {100, 20}, {100, 110}};
    const QImage out = Renderer::burnIn(picture, QList<Shape>{stroke}, std::nullopt);
    // Once white is removed, only the stroke's pixels remain. Exactly one colour left means
    // overlaps did not compound and no partly blended edge shades were kept.
    std::set<QRgb> colours = coloursIn(out, out.rect());
    colours.erase(qRgb(255, 255, 255));
    ASSERT_EQ(colours.size(), 1u);
    const QRgb lit = *colours.begin();
    // Red stays near full while green and blue sit equal and between the ends, which is what a red
    // of 220 over white at partial opacity gives.
    EXPECT_GE(qRed(lit), 230);
    EXPECT_GT(qGreen(lit), 120);
    EXPECT_LT(qGreen(lit), 200);
    EXPECT_EQ(qGreen(lit), qBlue(lit));
    // (100, 60) lies on both the first horizontal segment and the vertical one, so it must be lit.
    EXPECT_NE(out.pixel(100, 60), picture.pixel(100, 60));
}

TEST(Renderer, APictureOfAnyFormatTakesTheSameMarks) {
    const QImage picture = noise({90, 60});
    QList<Shape> shapes = {boxed(Tool::Rectangle, QRect(10, 10, 40, 30), Qt::blue),
                           boxed(Tool::Pixelate, QRect(50, 20, 36, 36))};
    shapes[0].style.width = 3;
    for (const QImage::Format format : {QImage::Format_RGB888, QImage::Format_ARGB32, QImage::Format_RGB16}) {
        SCOPED_TRACE(int(format));
        const QImage same = picture.convertToFormat(format);
        // The reference is the RGB32 burn-in of the converted picture, not of the original. RGB16
        // has fewer bits per channel than the noise, so each format is compared against its own
        // rounding.
        const QImage expected =
            Renderer::burnIn(same.convertToFormat(QImage::Format_RGB32), shapes, std::nullopt);
        for (const std::optional<QRect>& crop :
             {std::optional<QRect>(), std::optional<QRect>(QRect(5, 5, 60, 50))}) {
            const QImage out = Renderer::burnIn(same, shapes, crop);
            // A cropped burn-in must equal the full burn-in cut to the same rect, so marks keep
            // their picture coordinates under a crop.
            const QImage want = crop ? expected.copy(*crop) : expected;
            ASSERT_EQ(out.size(), want.size());
            EXPECT_EQ(out.convertToFormat(QImage::Format_RGB32), want);
        }
        // After two burn-ins the source image must still equal a fresh conversion of the noise, so
        // burnIn may only work on its own data.
        EXPECT_EQ(same, picture.convertToFormat(format)) << "the picture itself is left as it was";
    }
}

// Each test starts with a 300 by 200 noise picture shown in a PictureBox and an Editor bound to
// that box.
class EditorTest : public ::testing::Test {
public:
    void SetUp() override {
        // The box takes the picture first and the editor reads it back from the box, so both hold
        // the same image.
        box.setPicture(noise({300, 200}));
        editor.setPicture(box.picture());
    }

    // Simulates a left-button drag as a press, a move to the midpoint, a move to the end and a
    // release. A refused press fails the test and skips the rest of this drag, because the later
    // calls would edit nothing.
    void drag(Tool tool, QPoint from, QPoint to) {
        editor.setTool(tool);
        ASSERT_TRUE(editor.pointerPressed(from, Qt::LeftButton));
        editor.pointerMoved((from + to) / 2);
        editor.pointerMoved(to);
        editor.pointerReleased(to, Qt::LeftButton);
    }

    PictureBox box;
    // Declared after box, so it is built from an already constructed box, since members are built
    // in declaration order.
    Editor editor{box};
};

TEST_F(EditorTest, UndoAndRedoWalkTheHistory) {
    // Each step acts, then gives the kinds of all shapes expected afterwards, in order, and
    // whether a crop is expected to be set.
    struct Step {
        const char* name;
        std::function<void(EditorTest&)> act;
        QList<Tool> shapes;
        bool cropped;
    };
    const Step steps[] = {
        {"rectangle",
         [](EditorTest& t) {
             t.drag(Tool::Rectangle, {10, 10}, {60, 50});
         },
         {Tool::Rectangle},
         false},
        {"arrow",
         [](EditorTest& t) {
             t.drag(Tool::Arrow, {100, 100}, {150, 120});
         },
         {Tool::Rectangle, Tool::Arrow},
         false},
        {"a click with the line makes nothing",
         [](EditorTest& t) {
             // Press and release at one point make a line of zero length. It is expected to leave
             // no shape and no history entry, so the next undo removes the arrow.
             t.drag(Tool::Line, {5, 5}, {5, 5});
         },
         {Tool::Rectangle, Tool::Arrow},
         false},
        {"undo", [](EditorTest& t) { t.editor.history().undo(); }, {Tool::Rectangle}, false},
        {"redo", [](EditorTest& t) { t.editor.history().redo(); }, {Tool::Rectangle, Tool::Arrow}, false},
        {"mask",
         [](EditorTest& t) {
             t.drag(Tool::Mask, {200, 20}, {250, 60});
         },
         {Tool::Rectangle, Tool::Arrow, Tool::Mask},
         false},
        {"crop",
         [](EditorTest& t) {
             t.drag(Tool::Crop, {0, 0}, {280, 180});
         },
         {Tool::Rectangle, Tool::Arrow, Tool::Mask},
         true},
        {"empty crop refused",
         [](EditorTest& t) {
             // A crop from (40, 40) to (40, 90) has zero width. It is refused, the earlier crop
             // stays, and emptyCropRefused fires; the counter below expects exactly one such
             // signal.
             t.drag(Tool::Crop, {40, 40}, {40, 90});
         },
         {Tool::Rectangle, Tool::Arrow, Tool::Mask},
         true},
        {"select the arrow and delete it",
         [](EditorTest& t) {
             t.editor.setTool(Tool::Select);
             // (125, 110) is the midpoint of the arrow from (100, 100) to (150, 120), so the click
             // selects it and deleteSelected removes it.
             t.editor.pointerPressed({125, 110}, Qt::LeftButton);
             t.editor.pointerReleased({125, 110}, Qt::LeftButton);
             t.editor.deleteSelected();
         },
         {Tool::Rectangle, Tool::Mask},
         true},
        {"remove the annotations", [](EditorTest& t) { t.editor.removeAnnotations(); }, {}, false},
        {"undo brings them back",
         [](EditorTest& t) { t.editor.history().undo(); },
         {Tool::Rectangle, Tool::Mask},
         true},
        {"undo the delete",
         [](EditorTest& t) { t.editor.history().undo(); },
         {Tool::Rectangle, Tool::Arrow, Tool::Mask},
         true},
        {"undo the crop",
         [](EditorTest& t) { t.editor.history().undo(); },
         {Tool::Rectangle, Tool::Arrow, Tool::Mask},
         false},
        {"a new picture drops the marks",
         [](EditorTest& t) {
             // A new picture clears the marks and the history alike, so the last undo must restore
             // nothing.
             t.editor.setPicture(noise({40, 40}));
         },
         {},
         false},
        {"and nothing is left to undo", [](EditorTest& t) { t.editor.history().undo(); }, {}, false},
    };
    int refusals = 0;
    QObject::connect(&editor, &Editor::emptyCropRefused, [&refusals] { ++refusals; });
    for (const Step& step : steps) {
        step.act(*this);
        QList<Tool> kinds;
        for (const Shape& shape : editor.marks().shapes)
            kinds << shape.kind;
        EXPECT_EQ(kinds, step.shapes) << step.name;
        EXPECT_EQ(editor.marks().crop.has_value(), step.cropped) << step.name;
    }
    EXPECT_EQ(refusals, 1);
}

TEST_F(EditorTest, AShapeMovedLandsWhereDroppedAndItsEndFollowsADrag) {
    // Dragging from a point inside the rectangle moves it by (100, 50). The start (10, 10) becomes
    // (110, 60) and the end (60, 50) becomes (160, 100).
    drag(Tool::Rectangle, {10, 10}, {60, 50});
    drag(Tool::Select, {30, 30}, {130, 80});
    ASSERT_EQ(editor.marks().shapes.size(), 1);
    EXPECT_EQ(editor.marks().shapes.front().start, QPoint(110, 60));
    EXPECT_EQ(editor.marks().shapes.front().end, QPoint(160, 100));
    // Its far corner, dragged off the picture, stops at the edge.
    drag(Tool::Select, {160, 100}, {900, 150});
    EXPECT_EQ(editor.marks().shapes.front().end, QPoint(300, 150));
    // One undo for the corner drag and one for the move bring the shape back to where it was
    // drawn.
    editor.history().undo();
    editor.history().undo();
    EXPECT_EQ(editor.marks().shapes.front().start, QPoint(10, 10));
}

TEST_F(EditorTest, AChosenShapeTakesTheNewStyle) {
    drag(Tool::Line, {10, 10}, {60, 50});
    // (35, 30) is the midpoint of the line from (10, 10) to (60, 50), so this zero-length select
    // drag picks shape 0 without moving it.
    drag(Tool::Select, {35, 30}, {35, 30});
    ASSERT_EQ(editor.selected(), 0);
    ShapeStyle style = editor.style();
    style.colour = Qt::green;
    style.width = 9;
    editor.setStyle(style);
    EXPECT_EQ(editor.marks().shapes.front().style, style);
    // The style change is one undoable step, and undoing it restores the shape's earlier colour.
    editor.history().undo();
    EXPECT_NE(editor.marks().shapes.front().style.colour, QColor(Qt::green));
}

TEST_F(EditorTest, TextIsTypedWhereClickedInAnyScript) {
    editor.setTool(Tool::Text);
    ASSERT_TRUE(editor.pointerPressed({40, 30}, Qt::LeftButton));
    editor.pointerReleased({40, 30}, Qt::LeftButton);
    // Clicking with the text tool is expected to open a QLineEdit named editorTextEntry under the
    // box. Return commits its text as one shape at the clicked point.
    auto* entry = box.findChild<QLineEdit*>(QStringLiteral("editorTextEntry"));
    ASSERT_NE(entry, nullptr);
    // The text mixes three scripts, one written right to left.
    entry->setText(QStringLiteral("Ключ 鍵 مفتاح"));
    QTest::keyClick(entry, Qt::Key_Return);
    ASSERT_EQ(editor.marks().shapes.size(), 1);
    EXPECT_EQ(editor.marks().shapes.front().text, QStringLiteral("Ключ 鍵 مفتاح"));
    EXPECT_EQ(editor.marks().shapes.front().start, QPoint(40, 30));
    // The text is drawn: its box holds pixels of its colour.
    const Shape& text = editor.marks().shapes.front();
    const QImage out = editor.burntIn();
    // Glyph edges are blended, so only a count above zero of the exact text colour inside the box
    // given by textSize is required.
    EXPECT_TRUE(coloursIn(out, QRect(text.start, Renderer::textSize(text))).count(text.style.colour.rgb()) >
                0);
}

} // namespace
