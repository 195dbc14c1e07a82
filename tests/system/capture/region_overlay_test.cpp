// The overlay on the real X server, driven by real pointer events: what it shows, the band the
// mouse draws, and the crop that reaches the clipboard as other programs read it.
#include "capture/form2.h"
#include "region_support.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace RegionTest;

// The root window in device pixels.
QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (QSizeF(screen->virtualSize()) * screen->devicePixelRatio()).toSize();
}

class RegionOverlay : public ::testing::Test {
protected:
    void TearDown() override {
        // A button left down would start a drag in the next test.
        runTool(QStringLiteral("xdotool"), args({"mouseup", "1"}));
        runTool(QStringLiteral("xdotool"), args({"mouseup", "3"}));
        if (overlay)
            overlay->close();
        waitUntil([this] { return overlay.isNull(); });
    }

    // Shows an overlay frozen on `picture` and waits until it is on screen.
    void open(const QImage& picture) {
        overlay = new Form2(picture);
        QObject::connect(overlay, &Form2::cropped, [this](const QImage& crop) { crops << crop; });
        overlay->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        QTest::qWait(200);
    }

    // Waits for the release to hand over its crop and the overlay to go.
    void expectClosedWithOneCrop() {
        EXPECT_TRUE(waitUntil([this] { return !crops.isEmpty() && overlay.isNull(); }));
        EXPECT_EQ(crops.size(), 1);
    }

    QPointer<Form2> overlay;
    QList<QImage> crops;
};

TEST_F(RegionOverlay, DragCopiesItsRectangleOfTheFrozenPictureToTheClipboard) {
    // The frozen picture is not what the screen shows: only the picture can give these pixels.
    const QImage picture = patternPicture(screenSize(), 17);
    open(picture);
    ASSERT_TRUE(overlay->geometry().topLeft().isNull());
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(overlay->Shape1.visible);
    EXPECT_FALSE(overlay->dragging);
    // One picture pixel on each screen pixel, the whole screen covered.
    ASSERT_TRUE(grabRoot() == rasterOf(picture, picture.rect()));

    // Another program owns the clipboard; the drag must take it away.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), args({"-quiet", "-selection", "clipboard", "-i"}));
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("text from before");
    owner.closeWriteChannel();
    ASSERT_TRUE(waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); }));

    xdotool(args({"mousemove", "301", "207", "mousedown", "1"}));
    EXPECT_TRUE(overlay->dragging);
    EXPECT_EQ(overlay->Shape1, (RubberBand{301, 207, 1, 1, true}));
    xdotool(args({"mousemove", "400", "300"}));
    xdotool(args({"mousemove", "611", "437"}));
    EXPECT_EQ(overlay->Shape1, (RubberBand{301, 207, 310, 230, true}));

    // While dragging the clipboard holds nothing: its previous owner lost it.
    EXPECT_TRUE(waitUntil([&owner] { return owner.state() == QProcess::NotRunning; }));
    const QStringList during = clipboardTargets();
    EXPECT_FALSE(during.contains(QStringLiteral("UTF8_STRING"))) << during.join(u' ').toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("image/png"))) << during.join(u' ').toStdString();

    // The outline lies on the band's edge pixels, the frozen picture inside and outside it.
    const Raster screen = grabRoot();
    const QByteArray black(3, '\0');
    for (const QPoint corner : {QPoint(301, 207), QPoint(610, 207), QPoint(301, 436), QPoint(610, 436)})
        EXPECT_EQ(screen.cropped(QRect(corner, QSize(1, 1))).rgb, black) << corner.x() << "," << corner.y();
    EXPECT_TRUE(screen.cropped(QRect(302, 208, 308, 228)) == rasterOf(picture, QRect(302, 208, 308, 228)));
    EXPECT_TRUE(screen.cropped(QRect(0, 0, 300, 200)) == rasterOf(picture, QRect(0, 0, 300, 200)));

    xdotool(args({"mouseup", "1"}));
    expectClosedWithOneCrop();
    const QRect selected(301, 207, 310, 230);
    ASSERT_FALSE(crops.isEmpty());
    EXPECT_EQ(crops.first().size(), selected.size());
    EXPECT_EQ(crops.first().devicePixelRatio(), 1.0);
    EXPECT_TRUE(rasterOf(crops.first(), crops.first().rect()) == rasterOf(picture, selected));
    // What another program pastes: the same pixels, no outline in them.
    const Raster pasted = clipboardPng();
    EXPECT_EQ(pasted.width, selected.width());
    EXPECT_EQ(pasted.height, selected.height());
    EXPECT_TRUE(pasted == rasterOf(picture, selected));
}

struct MouseCase {
    const char* name;
    std::vector<std::vector<const char*>> steps; // xdotool commands, in order
    QRect expected;                              // the crop, in device pixels
    QSize picture;                               // the frozen picture; empty: the screen's size
};

class RegionMouseRules : public RegionOverlay, public ::testing::WithParamInterface<MouseCase> {};

TEST_P(RegionMouseRules, ReleaseStoresTheBandTheRulesGive) {
    const MouseCase& c = GetParam();
    const QImage picture = patternPicture(c.picture.isEmpty() ? screenSize() : c.picture, 3);
    open(picture);
    for (const auto& step : c.steps) {
        QStringList words;
        for (const char* w : step)
            words << QString::fromLatin1(w);
        xdotool(words);
    }
    expectClosedWithOneCrop();
    ASSERT_FALSE(crops.isEmpty());
    EXPECT_EQ(crops.first().size(), c.expected.size());
    EXPECT_TRUE(rasterOf(crops.first(), crops.first().rect()) == rasterOf(picture, c.expected));
    const Raster pasted = clipboardPng();
    EXPECT_EQ(QSize(pasted.width, pasted.height), c.expected.size());
    EXPECT_TRUE(pasted == rasterOf(picture, c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Drags, RegionMouseRules,
    ::testing::Values(
        MouseCase{"PressAndReleaseWithoutMoving",
                  {{"mousemove", "500", "400"}, {"mousedown", "1"}, {"mouseup", "1"}},
                  {500, 400, 1, 1},
                  {}},
        MouseCase{"UpAndLeftOfThePressKeepsOnePixel",
                  {{"mousemove", "800", "600", "mousedown", "1"},
                   {"mousemove", "700", "500"},
                   {"mousemove", "650", "450"},
                   {"mouseup", "1"}},
                  {800, 600, 1, 1},
                  {}},
        MouseCase{
            "RightAndAbove",
            {{"mousemove", "800", "600", "mousedown", "1"}, {"mousemove", "900", "500"}, {"mouseup", "1"}},
            {800, 600, 100, 1},
            {}},
        MouseCase{
            "LeftAndBelow",
            {{"mousemove", "800", "600", "mousedown", "1"}, {"mousemove", "700", "700"}, {"mouseup", "1"}},
            {800, 600, 1, 100},
            {}},
        MouseCase{
            "RightButtonMovesNothing",
            {{"mousemove", "300", "300", "mousedown", "3"}, {"mousemove", "500", "500"}, {"mouseup", "3"}},
            {300, 300, 1, 1},
            {}},
        // The second press moves the corner and keeps the size; a move with two buttons does
        // nothing; releasing the second button ends the selection while the first is still down.
        MouseCase{"SecondButtonPressedAndReleasedMidDrag",
                  {{"mousemove", "100", "100", "mousedown", "1"},
                   {"mousemove", "200", "180"},
                   {"mousedown", "3"},
                   {"mousemove", "400", "400"},
                   {"mouseup", "3"}},
                  {200, 180, 100, 80},
                  {}},
        // The overlay covers only its picture; the pointer leaves it while dragging.
        MouseCase{
            "ReleasedBeyondTheOverlay",
            {{"mousemove", "700", "500", "mousedown", "1"}, {"mousemove", "1000", "900"}, {"mouseup", "1"}},
            {700, 500, 100, 100},
            {800, 600}},
        // The pointer stops at the screen's edge: the band ends on its last pixel.
        MouseCase{"DraggedPastTheScreenEdge",
                  {{"mousemove", "1800", "1000", "mousedown", "1"},
                   {"mousemove", "5000", "5000"},
                   {"mouseup", "1"}},
                  {1800, 1000, 119, 79},
                  {}}),
    [](const ::testing::TestParamInfo<MouseCase>& info) { return std::string(info.param.name); });

} // namespace
