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
#include <cstdlib>
#include <memory>
#include <tuple>

using namespace glanzer;

namespace {

using namespace RegionTest;

// The root window in device pixels.
QSize screenSize() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return (QSizeF(screen->virtualSize()) * screen->devicePixelRatio()).toSize();
}

// One pixel of `raster` as a colour.
QRgb pixelAt(const Raster& raster, QPoint at) {
    const qsizetype i = (qsizetype(at.y()) * raster.width + at.x()) * 3;
    if (at.x() < 0 || at.y() < 0 || at.x() >= raster.width || i + 2 >= raster.rgb.size())
        return 0;
    return qRgb(uchar(raster.rgb[i]), uchar(raster.rgb[i + 1]), uchar(raster.rgb[i + 2]));
}

// Whether the screen shows the outline around `selection`: the light line along it, the dark one outside.
bool outlinedAt(const Raster& screen, const QRect& selection) {
    const QRect light = selection.adjusted(-1, -1, 1, 1);
    const QRect dark = selection.adjusted(-2, -2, 2, 2);
    for (const QPoint p : {light.topLeft(), light.topRight(), light.bottomLeft(), light.bottomRight(),
                           QPoint(light.center().x(), light.top()), QPoint(light.left(), light.center().y())})
        if (pixelAt(screen, p) != (RegionOverlay::outlineLight & 0xffffff) + 0xff000000)
            return false;
    for (const QPoint p : {dark.topLeft(), dark.bottomRight(), QPoint(dark.right(), dark.center().y())})
        if (pixelAt(screen, p) != RegionOverlay::outlineDark)
            return false;
    return true;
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
        // Dimmed, the picture's corner shows at half brightness.
        const QRect corner(0, 0, 64, 64);
        ASSERT_TRUE(
            waitUntil([&] { return isDimmed(grabRoot().cropped(corner), rasterOf(picture, corner)); }));
        // Unmanaged, the overlay never has the focus: it hears keys by holding the keyboard.
        ASSERT_TRUE(waitUntil(keyboardGrabbed));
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
    // One picture pixel on each screen pixel, dimmed, the whole screen covered, no band yet.
    ASSERT_TRUE(isDimmed(grabRoot(), rasterOf(picture, picture.rect())));

    // Another program owns the clipboard; the drag must take it away.
    QProcess owner;
    owner.start(QStringLiteral("xclip"), args({"-quiet", "-selection", "clipboard", "-i"}));
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("text from before");
    owner.closeWriteChannel();
    ASSERT_TRUE(waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); }));

    // A press alone shows no band.
    xdotool(args({"mousemove", "301", "207", "mousedown", "1"}));
    xdotool(args({"mousemove", "400", "300"}));
    xdotool(args({"mousemove", "611", "437"}));

    // While dragging the clipboard holds nothing: its previous owner lost it.
    EXPECT_TRUE(waitUntil([&owner] { return owner.state() == QProcess::NotRunning; }));
    const QStringList during = clipboardTargets();
    EXPECT_FALSE(during.contains(QStringLiteral("UTF8_STRING"))) << during.join(u' ').toStdString();
    EXPECT_FALSE(during.contains(QStringLiteral("image/png"))) << during.join(u' ').toStdString();

    // The selection at full brightness, outlined outside its own pixels; the rest dimmed.
    const QRect selected(301, 207, 310, 230);
    Raster screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = grabRoot();
        return outlinedAt(screen, selected);
    }));
    EXPECT_TRUE(screen.cropped(selected) == rasterOf(picture, selected));
    EXPECT_TRUE(isDimmed(screen.cropped(QRect(0, 0, 290, 200)), rasterOf(picture, QRect(0, 0, 290, 200))));
    EXPECT_TRUE(
        isDimmed(screen.cropped(QRect(1000, 600, 300, 200)), rasterOf(picture, QRect(1000, 600, 300, 200))));

    // Drawn back to a smaller band: what the larger one left, away from the screen's left edge,
    // shows the same picture pixels dimmed again.
    xdotool(args({"mousemove", "500", "350"}));
    const QRect kept(301, 207, 199, 143);
    ASSERT_TRUE(waitUntil([&] {
        screen = grabRoot();
        return outlinedAt(screen, kept);
    }));
    const QRect left(510, 360, 90, 70);
    EXPECT_TRUE(isDimmed(screen.cropped(left), rasterOf(picture, left)));

    xdotool(args({"mouseup", "1"}));
    expectClosedWithOneCrop();
    ASSERT_FALSE(crops.isEmpty());
    EXPECT_EQ(crops.first().size(), kept.size());
    EXPECT_EQ(crops.first().devicePixelRatio(), 1.0);
    EXPECT_TRUE(rasterOf(crops.first(), crops.first().rect()) == rasterOf(picture, kept));
    // What another program pastes: the same pixels, no outline in them.
    const Raster pasted = clipboardPng();
    EXPECT_EQ(pasted.width, kept.width());
    EXPECT_EQ(pasted.height, kept.height());
    EXPECT_TRUE(pasted == rasterOf(picture, kept));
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
        // The four directions between the same corners give the same pixels.
        MouseCase{"DownAndRight",
                  {{"mousemove", "300", "300", "mousedown", "1"},
                   {"mousemove", "450", "400"},
                   {"mousemove", "600", "500"},
                   {"mouseup", "1"}},
                  {300, 300, 300, 200},
                  {}},
        MouseCase{"UpAndLeft",
                  {{"mousemove", "600", "500", "mousedown", "1"},
                   {"mousemove", "450", "400"},
                   {"mousemove", "300", "300"},
                   {"mouseup", "1"}},
                  {300, 300, 300, 200},
                  {}},
        MouseCase{"DownAndLeft",
                  {{"mousemove", "600", "300", "mousedown", "1"},
                   {"mousemove", "450", "400"},
                   {"mousemove", "300", "500"},
                   {"mouseup", "1"}},
                  {300, 300, 300, 200},
                  {}},
        MouseCase{"UpAndRight",
                  {{"mousemove", "300", "500", "mousedown", "1"},
                   {"mousemove", "450", "400"},
                   {"mousemove", "600", "300"},
                   {"mouseup", "1"}},
                  {300, 300, 300, 200},
                  {}},
        // A drag back across its start follows the pointer.
        MouseCase{"BackAcrossTheStart",
                  {{"mousemove", "800", "600", "mousedown", "1"},
                   {"mousemove", "900", "700"},
                   {"mousemove", "700", "650"},
                   {"mouseup", "1"}},
                  {700, 600, 100, 50},
                  {}},
        // Another button pressed mid-drag neither moves the band nor ends it; a move with two buttons does
        // nothing.
        MouseCase{"SecondButtonPressedAndReleasedMidDrag",
                  {{"mousemove", "100", "100", "mousedown", "1"},
                   {"mousemove", "200", "180"},
                   {"mousedown", "3"},
                   {"mousemove", "400", "400"},
                   {"mouseup", "3"},
                   {"mousemove", "250", "260"},
                   {"mouseup", "1"}},
                  {100, 100, 150, 160},
                  {}},
        // Arrow keys move the last corner, a pixel or ten with Shift; Return takes the selection.
        MouseCase{"ArrowKeysAndReturn",
                  {{"mousemove", "400", "300", "mousedown", "1"},
                   {"mousemove", "500", "400"},
                   {"key", "Left"},
                   {"key", "shift+Up"},
                   {"key", "Right", "Right", "Right"},
                   {"key", "Return"}},
                  {400, 300, 102, 90},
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

// A click, a drag that ends within two pixels of its start and a drag of no height select
// nothing: the overlay stays open, the clipboard keeps its owner, and the next drag counts.
TEST_F(RegionOverlayTest, AClickOrAZeroSizeDragSelectsNothingAndLeavesTheOverlayOpen) {
    const QImage picture = patternPicture(screenSize(), 11);
    open(picture);
    QProcess owner;
    owner.start(QStringLiteral("xclip"), args({"-quiet", "-selection", "clipboard", "-i"}));
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("text from before");
    owner.closeWriteChannel();
    ASSERT_TRUE(waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); }));

    xdotool(args({"mousemove", "500", "400", "mousedown", "1", "mouseup", "1"}));
    xdotool(args({"mousemove", "600", "400", "mousedown", "1", "mousemove", "602", "402", "mouseup", "1"}));
    xdotool(args({"mousemove", "700", "400", "mousedown", "1", "mousemove", "900", "400", "mouseup", "1"}));
    // A band of one pixel is shown yet selects nothing; once it shows, every event before it was handled.
    xdotool(args({"mousemove", "1000", "700", "mousedown", "1", "mousemove", "1001", "701"}));
    ASSERT_TRUE(waitUntil([] { return outlinedAt(grabRoot(), QRect(1000, 700, 1, 1)); }));
    EXPECT_FALSE(overlay.isNull());
    EXPECT_TRUE(crops.isEmpty());
    EXPECT_EQ(owner.state(), QProcess::Running);
    EXPECT_EQ(runTool(QStringLiteral("xclip"), args({"-selection", "clipboard", "-o"})).out,
              "text from before");

    xdotool(args({"mousemove", "1100", "760", "mouseup", "1"}));
    expectClosedWithOneCrop();
    ASSERT_FALSE(crops.isEmpty());
    EXPECT_TRUE(rasterOf(crops.first(), crops.first().rect()) ==
                rasterOf(picture, QRect(1000, 700, 100, 60)));
    owner.kill();
    owner.waitForFinished();
}

// On an all-black and an all-white screen, painted by the server and through Qt: the rest of the
// screen dimmed, the outline differing from both, and the size readout beside the selection.
class RegionOverlayVisibility : public RegionOverlayTest,
                                public ::testing::WithParamInterface<std::tuple<QRgb, bool>> {};

TEST_P(RegionOverlayVisibility, SelectionOutlineAndSizeShowOnAnyBackground) {
    const auto [colour, serverPainted] = GetParam();
    QImage picture(screenSize(), QImage::Format_RGB32);
    picture.fill(colour);
    open(picture, serverPainted);
    const QRect selected(400, 300, 300, 200);
    xdotool(args({"mousemove", "400", "300", "mousedown", "1", "mousemove", "550", "400"}));
    xdotool(args({"mousemove", "700", "500"}));
    Raster screen;
    ASSERT_TRUE(waitUntil([&] {
        screen = grabRoot();
        return outlinedAt(screen, selected);
    }));
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    for (const QPoint p : {QPoint(399, 299), QPoint(398, 298), QPoint(700, 400), QPoint(701, 400)}) {
        EXPECT_NE(pixelAt(screen, p), black) << p.x() << "," << p.y();
        EXPECT_NE(pixelAt(screen, p), white) << p.x() << "," << p.y();
    }
    EXPECT_TRUE(screen.cropped(selected) == rasterOf(picture, selected));
    EXPECT_TRUE(isDimmed(screen.cropped(QRect(0, 0, 300, 200)), rasterOf(picture, QRect(0, 0, 300, 200))));
    if (colour == white) {
        EXPECT_NE(pixelAt(screen, QPoint(100, 100)), white) << "the rest is dimmed";
    }

    // The readout, below the selection's bottom right, is drawn in colours of its own and
    // changes with the size.
    const QRect below(500, 504, 204, 40);
    const Raster readout = screen.cropped(below);
    int own = 0;
    for (int y = 0; y < below.height(); ++y)
        for (int x = 0; x < below.width(); ++x)
            if (const QRgb p = pixelAt(readout, {x, y});
                p != black && p != white && p != qRgb(127, 127, 127) && p != qRgb(128, 128, 128))
                ++own;
    EXPECT_GT(own, 100);
    xdotool(args({"mousemove", "690", "500"}));
    const QRect narrower(400, 300, 290, 200);
    ASSERT_TRUE(waitUntil([&] { return outlinedAt(grabRoot(), narrower); }));
    EXPECT_FALSE(grabRoot().cropped(below.translated(-10, 0)) ==
                 readout.cropped(QRect(QPoint(0, 0), below.size())))
        << "300 × 200 and 290 × 200 read the same";
    // The outline moved with the corner: where it was, the picture shows dimmed again.
    EXPECT_TRUE(
        isDimmed(grabRoot().cropped(QRect(701, 300, 2, 150)), rasterOf(picture, QRect(701, 300, 2, 150))));
}

INSTANTIATE_TEST_SUITE_P(Backgrounds, RegionOverlayVisibility,
                         ::testing::Combine(::testing::Values(qRgb(0, 0, 0), qRgb(255, 255, 255)),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<QRgb, bool>>& info) {
                             return std::string(std::get<0>(info.param) == qRgb(0, 0, 0) ? "Black"
                                                                                         : "White") +
                                    (std::get<1>(info.param) ? "ServerPainted" : "QtPainted");
                         });

} // namespace
