// A region capture from the main window on the real X server: the screen frozen when the
// overlay opens, a drag with real pointer events, and what the main window and the clipboard
// hold afterwards.
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "capture/region_overlay.h"
#include "region_support.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/viewer_pane.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <string>

using namespace glanzer;

namespace {

using namespace RegionTest;

// A window whose pixels the test knows, one picture pixel per device pixel, and changes while
// the overlay is open.
class PatternWindow : public QWidget {
public:
    static constexpr QSize pictureSize{600, 480};

    PatternWindow() {
        setWindowTitle(QStringLiteral("pattern"));
        setSeed(1);
        setFixedSize((QSizeF(pictureSize) / devicePixelRatio()).toSize());
    }
    void setSeed(int seed) {
        m_picture = patternPicture(pictureSize, seed);
        m_picture.setDevicePixelRatio(devicePixelRatio());
        update();
    }
    // How many times the window has painted itself.
    int paints() const { return m_paints; }
    // Where the picture lies on the screen, in device pixels.
    QRect deviceArea() const {
        const QString info = QString::fromLatin1(
            runTool(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(winId())}).out);
        const auto field = [&info](const char* name) {
            const QRegularExpression re(QLatin1String(name) + QStringLiteral(":\\s*(-?\\d+)"));
            return re.match(info).captured(1).toInt();
        };
        return {field("Absolute upper-left X"), field("Absolute upper-left Y"), pictureSize.width(),
                pictureSize.height()};
    }
    Raster raster() const { return rasterOf(m_picture, m_picture.rect()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter(this).drawImage(QPoint(0, 0), m_picture);
        ++m_paints;
    }

private:
    QImage m_picture;
    int m_paints = 0;
};

struct Ranges {
    int hMax, hPage, vMax, vPage;
    friend bool operator==(const Ranges&, const Ranges&) = default;
};

Ranges rangesOf(const QWidget& viewer) {
    const auto* horizontal = viewer.findChild<QScrollBar*>(QStringLiteral("viewerHorizontalScroll"));
    const auto* vertical = viewer.findChild<QScrollBar*>(QStringLiteral("viewerVerticalScroll"));
    if (horizontal == nullptr || vertical == nullptr)
        return {};
    return {horizontal->maximum(), horizontal->pageStep(), vertical->maximum(), vertical->pageStep()};
}

// The picture the viewer shows, as 8-bit RGB.
Raster shownRaster(const QWidget& window) {
    const auto* picture = window.findChild<PictureBox*>(QStringLiteral("viewerPicture"));
    return picture ? rasterOf(picture->picture(), picture->picture().rect()) : Raster{};
}

// When the capture sequence last started: its delay is over a while after that.
class StartWatch {
public:
    explicit StartWatch(const CaptureSequence& sequence) {
        QObject::connect(&sequence, &CaptureSequence::started, &m_context, [this] {
            m_sinceStart.start();
            ++m_starts;
        });
    }
    int starts() const { return m_starts; }
    // Twice the delay since the last start: its tick has run.
    bool delayPast() const {
        return m_sinceStart.isValid() && m_sinceStart.elapsed() > 2 * CaptureSequence::delayMs;
    }

private:
    QObject m_context;
    QElapsedTimer m_sinceStart;
    int m_starts = 0;
};

QList<QWidget*> overlaysOnScreen() {
    QList<QWidget*> found;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<RegionOverlay*>(w) != nullptr && w->isVisible())
            found << w;
    return found;
}

class RegionCapture : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        window.load();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.findChild<QRadioButton*>(QStringLiteral("captureKindRegion"))->setChecked(true);
        pattern.move(200, 150);
        pattern.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pattern));
        ASSERT_TRUE(
            waitUntil([this] { return grabRoot().cropped(pattern.deviceArea()) == pattern.raster(); }));
    }

    void TearDown() override {
        runTool(QStringLiteral("xdotool"), args({"mouseup", "1"}));
        for (QWidget* w : overlaysOnScreen())
            w->close();
        QFile::remove(SettingsStore::defaultFilePath());
    }

    // Hides the main window as the capture command does before the delay, so the screen can be
    // read as the capture will freeze it.
    void hideForCapture() {
        window.hide();
        ASSERT_TRUE(waitUntil([this] { return !isMapped(window.winId()); }));
        ASSERT_TRUE(waitUntilScreenSettles());
    }

    // Starts a region capture with the window hidden; `frozen` is the screen as the capture
    // freezes it, read before, and the overlay is on screen once this returns.
    void openOverlayOnFrozenScreen(Raster& frozen) {
        hideForCapture();
        frozen = grabRoot();
        ASSERT_GT(frozen.width, 0);
        window.startCapture();
        ASSERT_NE(waitForOverlay(), nullptr);
    }

    // The main window is back and the overlay gone.
    bool regionCaptureOver() {
        return waitUntil(
            [this] { return window.isVisible() && window.captureSequence().regionOverlay() == nullptr; });
    }

    RegionOverlay* waitForOverlay() {
        waitUntil([] { return overlaysOnScreen().size() == 1; });
        RegionOverlay* overlay = window.captureSequence().regionOverlay();
        if (overlay == nullptr || !QTest::qWaitForWindowExposed(overlay))
            return nullptr;
        return overlay;
    }

    // Changes the pattern window's picture under the overlay and waits until it has painted it.
    void repaintPattern(int seed) {
        const int before = pattern.paints();
        pattern.setSeed(seed);
        ASSERT_TRUE(waitUntil([&] { return pattern.paints() > before; }));
    }

    MainWindow window{createBackends()};
    PatternWindow pattern;
};

TEST_F(RegionCapture, KeyCombinationStartsItAndHoldingItAgainStacksNoOverlay) {
    const CaptureSequence& sequence = window.captureSequence();
    StartWatch starts(sequence);
    QSignalSpy captured(&sequence, &CaptureSequence::captured);
    QSignalSpy windowWanted(&sequence, &CaptureSequence::windowWanted);

    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([this] { return !window.isVisible(); }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    // The delay runs from the last poll that saw the keys.
    RegionOverlay* overlay = waitForOverlay();
    ASSERT_NE(overlay, nullptr);
    // Nothing is held until the crop arrives.
    EXPECT_FALSE(window.currentCapture().isPresent());
    EXPECT_EQ(captured.count(), 0);

    // What the overlay shows, dimmed, is what the grab froze: the screen without the main
    // window, with the pattern window where it stands.
    const Raster frozen = rasterOf(overlay->frozenPicture(), overlay->frozenPicture().rect());
    EXPECT_TRUE(isDimmed(grabRoot(), frozen));
    EXPECT_TRUE(frozen.cropped(pattern.deviceArea()) == pattern.raster());

    // The combination held again while the overlay is open re-arms the capture; its tick
    // must not put a second overlay over the first.
    const int startsBefore = starts.starts();
    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([&] { return starts.starts() > startsBefore; }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([&] { return starts.delayPast(); }));
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    EXPECT_EQ(sequence.regionOverlay(), overlay);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(captured.count(), 0);
    EXPECT_EQ(windowWanted.count(), 0);

    xdotool(args({"mousemove", "260", "190", "mousedown", "1"}));
    xdotool(args({"mousemove", "500", "400"}));
    repaintPattern(42);
    xdotool(args({"mousemove", "781", "593"}));
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(regionCaptureOver());
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    // Two holds of the combination, one picture.
    EXPECT_EQ(captured.count(), 1);
    EXPECT_EQ(windowWanted.count(), 1);
    const QRect selected(260, 190, 521, 403);
    const Raster pasted = clipboardPng();
    EXPECT_EQ(QSize(pasted.width, pasted.height), selected.size());
    EXPECT_TRUE(pasted == frozen.cropped(selected));
    EXPECT_TRUE(shownRaster(window) == frozen.cropped(selected));
    EXPECT_TRUE(window.currentCapture().isPresent());
}

// With the focus in a terminal, the key combination starts a region capture; what is typed while
// the frozen screen shows reaches no program, and Escape leaves everything as it was.
TEST_F(RegionCapture, EscapeWithTheFocusElsewhereLeavesCaptureClipboardAndTerminalAsTheyWere) {
    const QImage previous = patternPicture(QSize(90, 60), 7);
    window.currentCapture().set(previous);

    QProcess owner;
    owner.start(QStringLiteral("xclip"), args({"-quiet", "-selection", "clipboard", "-i"}));
    ASSERT_TRUE(owner.waitForStarted());
    owner.write("text from before");
    owner.closeWriteChannel();
    ASSERT_TRUE(waitUntil([] { return clipboardTargets().contains(QStringLiteral("UTF8_STRING")); }));

    // The terminal writes every line it is given to a file.
    QTemporaryDir folder;
    const QString typed = folder.filePath(QStringLiteral("typed.txt"));
    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {"-geometry", "60x10+900+600", "-title", "glanzer-typing", "-e",
                                             "sh", "-c", "cat > \"$0\"", typed});
    ASSERT_TRUE(terminal.waitForStarted());
    QString terminalId;
    ASSERT_TRUE(waitUntil(
        [&terminalId] {
            terminalId =
                QString::fromLatin1(
                    runTool(QStringLiteral("xdotool"), args({"search", "--name", "^glanzer-typing$"})).out)
                    .trimmed();
            return !terminalId.isEmpty() &&
                   runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", terminalId}).exitCode == 0;
        },
        10'000));

    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([this] { return !window.isVisible(); }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    ASSERT_NE(waitForOverlay(), nullptr);
    ASSERT_TRUE(waitUntil(keyboardGrabbed));
    xdotool(args({"type", "--delay", "20", "lost words"}));
    xdotool(args({"key", "Return"}));
    xdotool(args({"key", "Escape"}));

    ASSERT_TRUE(regionCaptureOver());
    EXPECT_FALSE(keyboardGrabbed());
    ASSERT_TRUE(window.currentCapture().isPresent());
    EXPECT_TRUE(rasterOf(*window.currentCapture().picture(), previous.rect()) ==
                rasterOf(previous, previous.rect()));
    EXPECT_TRUE(shownRaster(window) == rasterOf(previous, previous.rect()));
    EXPECT_EQ(owner.state(), QProcess::Running);
    EXPECT_EQ(runTool(QStringLiteral("xclip"), args({"-selection", "clipboard", "-o"})).out,
              "text from before");

    // A line typed into the terminal now is the first it gets.
    ASSERT_EQ(runTool(QStringLiteral("xdotool"), {"windowactivate", "--sync", terminalId}).exitCode, 0);
    xdotool(args({"type", "--delay", "20", "marker"}));
    xdotool(args({"key", "Return"}));
    const auto contents = [&typed] {
        QFile file(typed);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    EXPECT_TRUE(waitUntil([&] { return !contents().isEmpty(); }, 10'000));
    EXPECT_EQ(contents(), "marker\n");

    terminal.kill();
    terminal.waitForFinished();
    owner.kill();
    owner.waitForFinished();
}

TEST_F(RegionCapture, CropIsTheFrozenScreenEvenWhenAWindowChangesDuringTheDrag) {
    Raster frozen;
    ASSERT_NO_FATAL_FAILURE(openOverlayOnFrozenScreen(frozen));
    EXPECT_FALSE(window.isVisible());
    // The overlay shows the screen as it was, one to one, dimmed.
    EXPECT_TRUE(isDimmed(grabRoot(), frozen));

    xdotool(args({"mousemove", "250", "200", "mousedown", "1"}));
    xdotool(args({"mousemove", "300", "260"}));
    // Under the overlay the window is repainted and moved.
    const QRect before = pattern.deviceArea();
    repaintPattern(99);
    pattern.move(420, 330);
    ASSERT_TRUE(waitUntil([&] { return pattern.deviceArea() != before; }));
    xdotool(args({"mousemove", "701", "555"}));
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(regionCaptureOver());
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    const QRect selected(250, 200, 451, 355);
    const Raster pasted = clipboardPng();
    EXPECT_EQ(QSize(pasted.width, pasted.height), selected.size());
    EXPECT_TRUE(pasted == frozen.cropped(selected));
    ASSERT_TRUE(window.currentCapture().isPresent());
    const QImage stored = *window.currentCapture().picture();
    EXPECT_EQ(stored.size(), selected.size());
    EXPECT_TRUE(rasterOf(stored, stored.rect()) == frozen.cropped(selected));
    EXPECT_TRUE(shownRaster(window) == frozen.cropped(selected));
    // The live screen did change there, so the crop could only come from the frozen picture.
    EXPECT_FALSE(grabRoot().cropped(selected) == frozen.cropped(selected));

    // The ranges are the ones the viewer sets for that picture.
    CurrentCapture referenceCapture;
    ViewerPane reference(referenceCapture);
    referenceCapture.set(stored);
    EXPECT_TRUE(rangesOf(*window.findChild<ViewerPane*>(QStringLiteral("viewerPane"))) ==
                rangesOf(reference));
}

// Whether a compositing manager runs: a client owns its selection. Under one, a window shows
// nothing of the screen it covers until painted; without one, it does.
bool compositingManagerRuns() {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    bool runs = false;
    const char name[] = "_NET_WM_CM_S0";
    if (xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr)) {
        if (xcb_get_selection_owner_reply_t* owner =
                xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, atom->atom), nullptr)) {
            runs = owner->owner != XCB_WINDOW_NONE;
            std::free(owner);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return runs;
}

class RegionCaptureShown : public RegionCapture, public ::testing::WithParamInterface<bool> {};

TEST_P(RegionCaptureShown, TheFrozenScreenShowsDimmedAndWhatTheSelectionLeavesIsDimmedAgain) {
    QProcess compositor;
    const auto stopCompositor = qScopeGuard([&compositor] {
        compositor.kill();
        compositor.waitForFinished();
    });
    if (GetParam()) {
        compositor.start(QStringLiteral("xcompmgr"), QStringList());
        ASSERT_TRUE(compositor.waitForStarted());
        ASSERT_TRUE(waitUntil(compositingManagerRuns));
    }
    Raster frozen;
    ASSERT_NO_FATAL_FAILURE(openOverlayOnFrozenScreen(frozen));
    EXPECT_TRUE(waitUntil([&] { return isDimmed(grabRoot(), frozen); }));

    // Out to a large selection, then back to a small one.
    xdotool(args({"mousemove", "250", "200", "mousedown", "1"}));
    xdotool(args({"mousemove", "400", "300"}));
    xdotool(args({"mousemove", "700", "560"}));
    const QRect small(250, 200, 150, 120);
    xdotool(args({"mousemove", "400", "320"}));
    Raster screen;
    EXPECT_TRUE(waitUntil([&] {
        screen = grabRoot();
        return screen.cropped(small) == frozen.cropped(small);
    }));
    // Where the large selection was (clear of the size readout below the small one), and
    // around it, the frozen screen shows dimmed again.
    for (const QRect& left : {QRect(405, 200, 290, 355), QRect(250, 370, 150, 180), QRect(0, 0, 240, 190)})
        EXPECT_TRUE(isDimmed(screen.cropped(left), frozen.cropped(left))) << left.x() << ',' << left.y();

    xdotool(args({"mouseup", "1"}));
    ASSERT_TRUE(regionCaptureOver());
    const Raster pasted = clipboardPng();
    EXPECT_TRUE(pasted == frozen.cropped(small));
}

INSTANTIATE_TEST_SUITE_P(CompositingManager, RegionCaptureShown, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("Running") : std::string("None");
                         });

TEST_F(RegionCapture, ASecondRegionCaptureWhileTheOverlayIsOpenStacksNothing) {
    const CaptureSequence& sequence = window.captureSequence();
    StartWatch starts(sequence);
    hideForCapture();
    const Raster frozen = grabRoot();
    window.startCapture();
    RegionOverlay* first = waitForOverlay();
    ASSERT_NE(first, nullptr);

    window.startCapture();
    EXPECT_TRUE(waitUntil([&] { return starts.delayPast(); }));
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    EXPECT_EQ(sequence.regionOverlay(), first);

    xdotool(args({"mousemove", "900", "500", "mousedown", "1"}));
    xdotool(args({"mousemove", "940", "530"}));
    // Again in the middle of the drag.
    window.startCapture();
    EXPECT_TRUE(waitUntil([&] { return starts.delayPast(); }));
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    EXPECT_EQ(sequence.regionOverlay(), first);
    xdotool(args({"mouseup", "1"}));

    ASSERT_TRUE(regionCaptureOver());
    EXPECT_TRUE(overlaysOnScreen().isEmpty());
    EXPECT_TRUE(shownRaster(window) == frozen.cropped(QRect(900, 500, 40, 30)));

    // The next region capture opens a fresh overlay on a fresh picture. A click there selects
    // nothing: the capture and the clipboard stay as they were, and Escape ends it.
    const Raster clipboardBefore = clipboardPng();
    ASSERT_EQ(QSize(clipboardBefore.width, clipboardBefore.height), QSize(40, 30));
    hideForCapture();
    window.startCapture();
    RegionOverlay* next = waitForOverlay();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(overlaysOnScreen().size(), 1);
    ASSERT_TRUE(waitUntil(keyboardGrabbed));
    xdotool(args({"mousemove", "10", "10", "mousedown", "1", "mouseup", "1"}));
    xdotool(args({"key", "Escape"}));
    ASSERT_TRUE(regionCaptureOver());
    ASSERT_TRUE(window.currentCapture().isPresent());
    EXPECT_TRUE(shownRaster(window) == frozen.cropped(QRect(900, 500, 40, 30)));
    EXPECT_TRUE(rasterOf(*window.currentCapture().picture(), QRect(0, 0, 40, 30)) ==
                frozen.cropped(QRect(900, 500, 40, 30)));
    EXPECT_TRUE(clipboardPng() == clipboardBefore);
}

} // namespace
