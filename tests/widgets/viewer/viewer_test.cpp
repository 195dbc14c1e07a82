/*
 * Checks the viewer pane's scroll bars, fitting and click signal against a CurrentCapture, then
 * the full-screen view the main window opens on a click. Widgets are found by object name through
 * part, which flags a missing one. ViewerPaneTest builds the pane on its own; FullScreenViewTest
 * asserts an 800x800 primary screen, on which its placement cases are computed. The two-screen
 * test skips unless at least two screens exist.
 */
#include "app/main_window.h"
#include "platform/settings_store.h"
#include "viewer/current_capture.h"
#include "viewer/full_screen_view.h"
#include "viewer/viewer_pane.h"

#include <QApplication>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace glanzer;

namespace {

QImage filled(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// EXPECT rather than ASSERT because the function returns a value; the name identifies a missing
// widget.
template <typename T> T* part(const QWidget& window, const char* name) {
    T* found = window.findChild<T*>(QLatin1String(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// Members initialise in order: the capture before the pane that refers to it, then the parts found
// inside the built pane.
class ViewerPaneTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The odd size only has to leave the viewport above 300x200, as asserted below.
        pane.resize(417, 297);
        pane.show();
        // Waits until the window is on screen, so the viewport has its final size before any
        // check.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
        ASSERT_GT(viewport->width(), 300);
        ASSERT_GT(viewport->height(), 200);
    }

    CurrentCapture capture;
    ViewerPane pane{capture};
    QWidget* viewport = part<QWidget>(pane, "viewerViewport");
    QWidget* picture = part<QWidget>(pane, "viewerPicture");
    QScrollBar* horizontal = part<QScrollBar>(pane, "viewerHorizontalScroll");
    QScrollBar* vertical = part<QScrollBar>(pane, "viewerVerticalScroll");
};

TEST_F(ViewerPaneTest, ScrollBarsReachEveryPixelOfA4KCapture) {
    capture.set(filled(3840, 2160, Qt::red));
    ASSERT_EQ(picture->size(), QSize(3840, 2160));
    const QSize view = viewport->size();
    horizontal->setValue(horizontal->maximum());
    vertical->setValue(vertical->maximum());
    // At both maxima the picture is shifted by exactly its overflow beyond the viewport.
    EXPECT_EQ(picture->pos(), QPoint(-(3840 - view.width()), -(2160 - view.height())));

    // Halfway along, the picture is halfway along too.
    horizontal->setValue(horizontal->maximum() / 2);
    // Within a pixel, because halving an odd maximum truncates.
    EXPECT_NEAR(picture->x(), -(3840 - view.width()) / 2, 1);

    horizontal->setValue(0);
    vertical->setValue(0);
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
}

TEST_F(ViewerPaneTest, RangesAreThePictureBeyondTheViewportAndEachCaptureStartsTopLeft) {
    capture.set(filled(1920, 1080, Qt::red));
    const QSize view = viewport->size();
    // Range is the overflow, page step the viewport, single step a tenth: a 400-pixel viewport
    // gives a maximum of 1520 and a step of 40.
    EXPECT_EQ(horizontal->maximum(), 1920 - view.width());
    EXPECT_EQ(horizontal->pageStep(), view.width());
    EXPECT_EQ(horizontal->singleStep(), view.width() / 10);
    EXPECT_EQ(vertical->maximum(), 1080 - view.height());
    EXPECT_EQ(vertical->pageStep(), view.height());
    EXPECT_EQ(vertical->singleStep(), view.height() / 10);
    horizontal->setValue(horizontal->maximum());
    EXPECT_EQ(picture->x(), -(1920 - view.width()));
    vertical->setValue(100);
    EXPECT_EQ(picture->y(), -100);

    // A smaller capture cannot be moved into empty space, and shows from its corner.
    capture.set(filled(300, 150, Qt::blue));
    EXPECT_EQ(horizontal->maximum(), 0);
    EXPECT_EQ(vertical->maximum(), 0);
    EXPECT_EQ(picture->pos(), QPoint(0, 0));

    // So does a large one after a scrolled one.
    capture.set(filled(1920, 1080, Qt::red));
    vertical->setValue(300);
    horizontal->setValue(200);
    // A new capture resets both bars to zero, even after scrolling.
    capture.set(filled(2000, 1500, Qt::green));
    EXPECT_EQ(horizontal->value(), 0);
    EXPECT_EQ(vertical->value(), 0);
    EXPECT_EQ(picture->pos(), QPoint(0, 0));
}

// "Ajuster" shows the whole picture, "100 %" its pixels one to one; a capture that comes while
// fitting is fitted too.
TEST_F(ViewerPaneTest, FitAndActualSize) {
    capture.set(filled(1920, 1080, Qt::red));
    const QSize view = viewport->size();
    pane.fitToViewport();
    EXPECT_TRUE(pane.fitsViewport());
    EXPECT_LE(picture->width(), view.width());
    EXPECT_LE(picture->height(), view.height());
    // Fitted means one side touches the viewport and neither exceeds it.
    EXPECT_TRUE(picture->width() == view.width() || picture->height() == view.height());
    EXPECT_EQ(horizontal->maximum(), 0);
    EXPECT_EQ(vertical->maximum(), 0);

    // Arrives while fitting, so this tall picture is fitted at once, filling the height.
    capture.set(filled(1080, 1920, Qt::blue));
    EXPECT_EQ(picture->height(), view.height());
    EXPECT_LE(picture->width(), view.width());

    pane.showActualSize();
    EXPECT_FALSE(pane.fitsViewport());
    EXPECT_EQ(picture->size(), QSize(1080, 1920));
    EXPECT_EQ(vertical->maximum(), 1920 - view.height());
    // What the picture shows at 100 % is the capture's own pixels.
    const QImage shown = picture->grab(QRect(0, 0, 10, 10)).toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(ViewerPaneTest, TheViewportGrowsWithThePaneAndTheRangesFollow) {
    capture.set(filled(1920, 1080, Qt::red));
    const QSize before = viewport->size();
    horizontal->setValue(horizontal->maximum());
    pane.resize(pane.width() + 300, pane.height() + 200);
    // Polls with event processing for up to five seconds, until the layout gives the viewport its
    // new width.
    ASSERT_TRUE(QTest::qWaitFor([&] { return viewport->width() == before.width() + 300; }, 5000));
    EXPECT_EQ(viewport->height(), before.height() + 200);
    EXPECT_EQ(horizontal->maximum(), 1920 - viewport->width());
    EXPECT_EQ(vertical->maximum(), 1080 - viewport->height());
    // The bar's value shrank with its range, and the picture followed it.
    EXPECT_EQ(horizontal->value(), horizontal->maximum());
    EXPECT_EQ(picture->x(), -horizontal->value());
}

TEST_F(ViewerPaneTest, AClickOnThePictureIsReported) {
    capture.set(filled(100, 50, Qt::red));
    // Counts every pictureClicked emission from here on.
    QSignalSpy clicked(&pane, &ViewerPane::pictureClicked);
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.size(), 1);

    // Erased, the picture takes no room and a click where it was is none.
    capture.clear();
    QTest::mouseClick(picture, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicked.size(), 1);
}

// The full-screen view as the main window opens it: a click on the viewer's picture.
class FullScreenViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        // The placement cases assume exactly this screen size.
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        ASSERT_EQ(screen->geometry(), QRect(0, 0, 800, 800));
        window.load();
        window.show();
        auto* tabs = part<QTabBar>(window, "tabs");
        // The second tab holds the viewer pane.
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        ASSERT_TRUE(part<QWidget>(window, "viewerPane")->isVisible());
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    void clickThePicture() {
        QTest::mouseClick(part<QWidget>(window, "viewerPicture"), Qt::LeftButton, {}, QPoint(5, 5));
    }

    // The first full-screen view under the window; null once it has been closed and deleted.
    FullScreenView* view() const { return window.findChild<FullScreenView*>(); }

    // What the full-screen view shows.
    QImage openView() {
        clickThePicture();
        if (view() == nullptr)
            return {};
        EXPECT_TRUE(view()->isVisible());
        // No override cursor may be left set while the view shows.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        return view()->grab().toImage();
    }

    void closeView() {
        view()->close();
        // Flushing deferred deletions lets the check below see the closed view gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_EQ(view(), nullptr);
    }

    // Union of every pixel of exactly this colour; an empty rectangle when there is none.
    static QRect extentOf(const QImage& view, QColor colour) {
        QRect found;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x)
                if (view.pixelColor(x, y) == colour)
                    found |= QRect(x, y, 1, 1);
        return found;
    }

    MainWindow window{createBackends()};
};

TEST_F(FullScreenViewTest, PlacesTheCaptureByTheFittingRule) {
    struct Case {
        QSize picture;
        QRect shown;
    } cases[] = {
        {{100, 50}, {350, 375, 100, 50}},   // natural size, centred
        {{2000, 1000}, {0, 200, 800, 400}}, // fitted to the width
        {{900, 900}, {0, 0, 800, 800}},     // square: like a wide one
        {{800, 300}, {0, 250, 800, 300}},   // as wide as the screen: r = 1
        {{300, 1200}, {300, 0, 200, 800}},  // taller than wide: fitted to the height
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.picture.width() << "x" << c.picture.height());
        window.currentCapture().set(filled(c.picture.width(), c.picture.height(), Qt::red));
        const QImage view = openView();
        ASSERT_FALSE(view.isNull());
        ASSERT_EQ(view.size(), QSize(800, 800));
        const QRect shown = extentOf(view, Qt::red);
        // Smoothing may soften the outermost row or column.
        EXPECT_LE(std::abs(shown.left() - c.shown.left()), 1);
        EXPECT_LE(std::abs(shown.top() - c.shown.top()), 1);
        EXPECT_LE(std::abs(shown.right() - c.shown.right()), 1);
        EXPECT_LE(std::abs(shown.bottom() - c.shown.bottom()), 1);
        closeView();
    }
}

TEST_F(FullScreenViewTest, OpensOnlyWithACaptureAndClosesOnAnyKeyOrAClick) {
    // With no capture, and after an erase, a click opens no view.
    clickThePicture();
    EXPECT_EQ(view(), nullptr);
    window.currentCapture().set(filled(100, 50, Qt::red));
    window.eraseCapture();
    clickThePicture();
    EXPECT_EQ(view(), nullptr);

    window.currentCapture().set(filled(100, 50, Qt::red));
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Space, Qt::Key_A}) {
        ASSERT_FALSE(openView().isNull());
        QPointer<QWidget> shown = view();
        // The QPointer becomes null once the view is deleted, whatever key closed it.
        QTest::keyClick(shown, key);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(shown.isNull()) << key;
    }
    ASSERT_FALSE(openView().isNull());
    QPointer<QWidget> shown = view();
    QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(10, 10));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(shown.isNull());
}

TEST_F(FullScreenViewTest, APictureTallerThanTheScreenIsFittedToTheHeight) {
    window.currentCapture().set(filled(100, 2200, Qt::red));
    const QImage view = openView();
    ASSERT_FALSE(view.isNull());
    const QRect red = extentOf(view, Qt::red);
    EXPECT_EQ(red.top(), 0);
    EXPECT_EQ(red.bottom(), view.height() - 1);
    // Scaled by 800/2200: a width near 36.4 pixels, centred horizontally.
    EXPECT_NEAR(red.width(), 100.0 * view.height() / 2200, 1.5);
    EXPECT_NEAR(red.center().x(), view.width() / 2.0, 1.5);
}

} // namespace

namespace {

// With two monitors the full-screen view covers the one that holds the main window.
TEST(FullScreenViewScreens, OpensOnTheScreenOfTheMainWindow) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        GTEST_SKIP() << "needs two screens: run as widgets_viewer_two_screens";
    // Each window below loads settings, so they start from defaults.
    QFile::remove(SettingsStore::defaultFilePath());
    for (QScreen* screen : screens) {
        MainWindow window(createBackends());
        window.load();
        // The screen is set before moving and showing, so the window lands on it.
        window.setScreen(screen);
        window.move(screen->geometry().topLeft() + QPoint(20, 20));
        window.show();
        ASSERT_EQ(window.screen(), screen);
        auto* tabs = part<QTabBar>(window, "tabs");
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
        window.currentCapture().set(filled(100, 50, Qt::red));
        QTest::mouseClick(part<QWidget>(window, "viewerPicture"), Qt::LeftButton, {}, QPoint(5, 5));
        auto* view = window.findChild<FullScreenView*>();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->screen(), screen) << screen->name().toStdString();
        EXPECT_EQ(view->geometry(), screen->geometry()) << screen->name().toStdString();
        // Closed only; the view goes with its window at the end of each iteration.
        view->close();
    }
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
