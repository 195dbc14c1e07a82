// The overlay on the real X server, driven by real pointer events: what it shows, the band the
// mouse draws, and the crop that reaches the clipboard as other programs read it.
#include "capture/region_overlay.h"
#include "platform/backend_factories.h"
#include "region_support.h"

#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace glanzer;

namespace {

using namespace RegionTest;

// The root window in device pixels.
QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (QSizeF(screen->virtualSize()) * screen->devicePixelRatio()).toSize();
}

class RegionOverlayTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A button left down would start a drag in the next test.
        runTool(QStringLiteral("xdotool"), args({"mouseup", "1"}));
        runTool(QStringLiteral("xdotool"), args({"mouseup", "3"}));
        if (overlay)
            overlay->close();
        waitUntil([this] { return overlay.isNull(); });
    }

    // Shows an overlay frozen on `picture`, painted by the X server or else through Qt, and
    // waits until the screen shows it.
    void open(const QImage& picture, bool serverPainted = true) {
        const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
        ASSERT_NE(grabber, nullptr);
        overlay = new RegionOverlay({picture, serverPainted ? grabber->show(picture) : nullptr});
        QObject::connect(overlay, &RegionOverlay::cropped, [this](const QImage& crop) { crops << crop; });
        overlay->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(overlay));
        const QRect corner(0, 0, 64, 64);
        ASSERT_TRUE(waitUntil([&] { return grabRoot().cropped(corner) == rasterOf(picture, corner); }));
    }

    // Waits for the release to hand over its crop and the overlay to go.
    void expectClosedWithOneCrop() {
        EXPECT_TRUE(waitUntil([this] { return !crops.isEmpty() && overlay.isNull(); }));
        EXPECT_EQ(crops.size(), 1);
    }

    QPointer<RegionOverlay> overlay;
    QList<QImage> crops;
};

// Whether the X server paints the frozen picture (else Qt does).
class RegionOverlayPainting : public RegionOverlayTest, public ::testing::WithParamInterface<bool> {};

TEST_P(RegionOverlayPainting, DragCopiesItsRectangleOfTheFrozenPictureToTheClipboard) {
    // The frozen picture is not what the screen shows: only the picture can give these pixels.
    const QImage picture = patternPicture(screenSize(), 17);
    open(picture, GetParam());
    ASSERT_TRUE(overlay->geometry().topLeft().isNull());
    EXPECT_EQ(overlay->cursor().shape(), Qt::CrossCursor);
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(overlay->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    // One picture pixel on each screen pixel, the whole screen covered, no band yet.
    ASSERT_TRUE(grabRoot() == rasterOf(picture, picture.rect()));

    // Another program owns the clipboard; the drag must take it away.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), args({"-quiet", "-selection", "clipboard", "-i"}));
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("text from before");
    owner.closeWriteChannel();
    ASSERT_TRUE(waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); }));

    // The press shows a band of one pixel at the pointer.
    const QByteArray black(3, '\0');
    xdotool(args({"mousemove", "301", "207", "mousedown", "1"}));
    const QRect around(300, 206, 3, 3);
    Raster expected = rasterOf(picture, around);
    expected.rgb.replace(4 * 3, 3, black);
    EXPECT_TRUE(waitUntil([&] { return grabRoot().cropped(around) == expected; }));
    xdotool(args({"mousemove", "400", "300"}));
    xdotool(args({"mousemove", "611", "437"}));

    // While dragging the clipboard holds nothing: its previous owner lost it.
    EXPECT_TRUE(waitUntil([&owner] { return owner.state() == QProcess::NotRunning; }));
    const QStringList during = clipboardTargets();
    EXPECT_FALSE(during.contains(QStringLiteral("UTF8_STRING"))) << during.join(u' ').toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("image/png"))) << during.join(u' ').toStdString();

    // The outline lies on the band's edge pixels, the frozen picture inside and outside it.
    const QList<QPoint> corners = {QPoint(301, 207), QPoint(610, 207), QPoint(301, 436), QPoint(610, 436)};
    Raster screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = grabRoot();
        return std::all_of(corners.begin(), corners.end(), [&](QPoint corner) {
            return screen.cropped(QRect(corner, QSize(1, 1))).rgb == black;
        });
    }));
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

INSTANTIATE_TEST_SUITE_P(Overlay, RegionOverlayPainting, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "ServerPainted" : "QtPainted");
                         });

TEST_F(RegionOverlayTest, EscapeClosesItWithNoCropAndGivesTheKeyboardBack) {
    // Before any press, and in the middle of a drag.
    for (const bool midDrag : {false, true}) {
        open(patternPicture(screenSize(), 5));
        int cancels = 0;
        QObject::connect(overlay, &RegionOverlay::cancelled, [&cancels] { ++cancels; });
        // Unmanaged, the overlay never has the focus: it hears keys by holding the keyboard.
        ASSERT_TRUE(waitUntil(keyboardGrabbed)) << midDrag;
        if (midDrag)
            xdotool(args({"mousemove", "100", "100", "mousedown", "1", "mousemove", "300", "250"}));
        xdotool(args({"key", "Escape"}));
        EXPECT_TRUE(waitUntil([this] { return overlay.isNull(); })) << midDrag;
        EXPECT_EQ(cancels, 1) << midDrag;
        EXPECT_TRUE(crops.isEmpty()) << midDrag;
        EXPECT_FALSE(keyboardGrabbed()) << midDrag;
        xdotool(args({"mouseup", "1"}));
    }
}

struct MouseCase {
    const char* name;
    std::vector<std::vector<const char*>> steps; // xdotool commands, in order
    QRect expected;                              // the crop, in device pixels
    QSize picture;                               // the frozen picture; empty: the screen's size
};

class RegionMouseRules : public RegionOverlayTest, public ::testing::WithParamInterface<MouseCase> {};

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
