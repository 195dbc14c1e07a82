// The main window on the tests' X server with its window manager, driven by real input: the tab
// strip follows every way of changing tabs, a capture brings a minimised window back, and the
// command keys act in the window, never behind a dialog.
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "tests/support/tools.h"
#include "viewer/current_capture.h"
#include "viewer/viewer_pane.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Waits up to ten seconds and returns whatever the program printed by then; a program that fails
// or hangs yields empty or partial output, which wmState reads as no state.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

using TestTools::runTool;
using TestTools::xdotool;

// What another program reads from the clipboard as `type`.
QByteArray clipboardAs(const char* type) {
    // Thirty seconds allow for the clipboard owner to answer the request; on a nonzero exit the
    // empty result makes QImage::fromData return a null image, which the callers' assertions
    // catch.
    const TestTools::ToolResult clip = runTool(
        QStringLiteral("xclip"), {"-selection", "clipboard", "-t", QLatin1String(type), "-o"}, 30'000);
    return clip.exitCode == 0 ? clip.out : QByteArray();
}

// Only this process's own top-level widgets are searched, matched by object name and counted only
// while visible, so a dialog that was closed but not yet deleted reads as gone.
bool shownWindow(const char* name) {
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.begin(), windows.end(), [name](QWidget* w) {
        return w->isVisible() && w->objectName() == QLatin1String(name);
    });
}

// The window manager's state of `window` as another client reads it (ICCCM WM_STATE).
QString wmState(const QWidget& window) {
    // Reads the state as the window manager set it, which may lag behind what Qt reports about the
    // window.
    const QString out = run(QStringLiteral("xprop"), {"-id", QString::number(window.winId()), "WM_STATE"});
    const qsizetype at = out.indexOf(QStringLiteral("window state: "));
    // 14 is the length of "window state: "; for a line such as "window state: Iconic" the text up
    // to the line's end, trimmed, gives "Iconic", and an unset property gives an empty string.
    return at < 0 ? QString() : out.mid(at + 14).section(u'\n', 0, 0).trimmed();
}

class WindowBehaviour : public ::testing::Test {
protected:
    // Removing the stored settings makes every test start from the defaults, with the capture
    // kinds showing and the default keys.
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        window.load();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // xdotool sends its keys to the focused window, so the window is activated and the test
        // waits until Qt also sees it active before any key is typed.
        xdotool({"windowactivate", "--sync", QString::number(window.winId())});
        ASSERT_TRUE(QTest::qWaitFor([this] { return window.isActiveWindow(); }, 10'000));
    }
    // Settings saved during a test would otherwise carry over to the next one.
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    // Which content shows: the capture kinds or the viewer, and whether erasing is offered.
    QString shown() const {
        // The three objects are dereferenced without a check, so the window must hold all of them
        // under these names.
        const bool kinds = window.findChild<QWidget*>(QStringLiteral("captureKindFrame"))->isVisible();
        const bool viewer = window.findChild<QWidget*>(QStringLiteral("viewerPane"))->isVisible();
        const bool erase = window.findChild<QAction*>(QStringLiteral("eraseButton"))->isEnabled();
        // Each bool is formatted as 1 or 0, giving strings such as the two constants below.
        return QStringLiteral("%1 kinds %2 viewer %3 erase").arg(kinds).arg(viewer).arg(erase);
    }

    QTabBar& tabs() { return *window.findChild<QTabBar*>(QStringLiteral("tabs")); }

    // Built with the real backends before SetUp runs, so SetUp only loads and shows it.
    MainWindow window{createBackends()};
};

// The first tab, with nothing to erase.
const QString kindsShown = QStringLiteral("1 kinds 0 viewer 0 erase");
// The second tab, where the viewer offers erasing.
const QString viewerShown = QStringLiteral("0 kinds 1 viewer 1 erase");

TEST_F(WindowBehaviour, TheWheelOverTheTabsSwitchesTheContent) {
    ASSERT_EQ(shown(), kindsShown);
    // The centre of the first tab in screen coordinates, where the pointer must rest for the wheel
    // to reach the strip.
    const QPoint strip = tabs().mapToGlobal(tabs().tabRect(0).center());
    xdotool({"mousemove", "--sync", QString::number(strip.x()), QString::number(strip.y())});
    // Wheel down goes to the next tab, wheel up back.
    xdotool({"click", "5"});
    // The input arrives asynchronously, so the test polls rather than reading the index at once.
    EXPECT_TRUE(QTest::qWaitFor([this] { return tabs().currentIndex() == 1; }, 10'000));
    EXPECT_EQ(shown(), viewerShown);
    xdotool({"click", "4"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return tabs().currentIndex() == 0; }, 10'000));
    EXPECT_EQ(shown(), kindsShown);
}

TEST_F(WindowBehaviour, TabThenArrowKeysSwitchTheContent) {
    // Tab moves the focus along the window's controls until the tab strip has it.
    for (int presses = 0; presses < 12 && !tabs().hasFocus(); ++presses) {
        QWidget* before = QApplication::focusWidget();
        xdotool({"key", "Tab"});
        ASSERT_TRUE(QTest::qWaitFor([before] { return QApplication::focusWidget() != before; }, 5'000));
    }
    ASSERT_TRUE(tabs().hasFocus());
    xdotool({"key", "Right"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return tabs().currentIndex() == 1; }, 10'000));
    EXPECT_EQ(shown(), viewerShown);
    xdotool({"key", "Left"});
    EXPECT_TRUE(QTest::qWaitFor([this] { return tabs().currentIndex() == 0; }, 10'000));
    EXPECT_EQ(shown(), kindsShown);
}

TEST_F(WindowBehaviour, AMinimisedWindowIsShownNormalAfterACapture) {
    xdotool({"windowminimize", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(
        QTest::qWaitFor([this] { return wmState(window) == u"Iconic" && window.isMinimized(); }, 10'000));

    // Screen capture needs no window to pick, so the capture can complete while the window is
    // iconic.
    window.findChild<QRadioButton*>(QStringLiteral("captureKindScreen"))->setChecked(true);
    window.findChild<QAction*>(QStringLiteral("startCaptureAction"))->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.currentCapture().isPresent(); }, 10'000));
    // Checked through xprop, so the window manager itself must have restored the window, not only
    // Qt.
    EXPECT_TRUE(QTest::qWaitFor([this] { return wmState(window) == u"Normal"; }, 10'000));
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

// Ctrl+N takes the screen, Ctrl+C puts it on the clipboard: another program reads it as PNG
// and as a bitmap, pixel for pixel.
TEST_F(WindowBehaviour, CtrlCPutsTheScreenCaptureOnTheClipboardAsPngAndBitmap) {
    window.findChild<QRadioButton*>(QStringLiteral("captureKindScreen"))->setChecked(true);
    xdotool({"key", "ctrl+n"});
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.currentCapture().isPresent() && window.isVisible(); },
                                10'000));
    // Converting to RGB32 makes the comparisons below depend on pixels only, not on the image
    // format.
    const QImage capture = window.currentCapture().picture()->convertToFormat(QImage::Format_RGB32);
    // The capture hides and brings back the window, and the focus may not return with it, so the
    // window is activated again before Ctrl+C.
    xdotool({"windowactivate", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isActiveWindow(); }, 10'000));
    xdotool({"key", "ctrl+c"});
    // Owning the clipboard shows that Ctrl+C reached the window; only then is the clipboard read
    // through xclip as another client.
    ASSERT_TRUE(QTest::qWaitFor([] { return QGuiApplication::clipboard()->ownsClipboard(); }, 10'000));

    const QImage png = QImage::fromData(clipboardAs("image/png"), "PNG");
    ASSERT_FALSE(png.isNull());
    EXPECT_EQ(png.convertToFormat(QImage::Format_RGB32), capture);
    const QImage bmp = QImage::fromData(clipboardAs("image/bmp"), "BMP");
    ASSERT_FALSE(bmp.isNull());
    EXPECT_EQ(bmp.convertToFormat(QImage::Format_RGB32), capture);
}

// While the save dialog has the keyboard, the window's keys do nothing; once it is gone they act.
TEST_F(WindowBehaviour, CommandKeysActInTheWindowAndNeverBehindADialog) {
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    window.currentCapture().set(picture);
    // Cleared so that ownsClipboard at the end can only turn true through one of the typed keys.
    QGuiApplication::clipboard()->clear();
    int starts = 0;
    // Counts every capture started, by key or otherwise, for the whole test.
    QObject::connect(&window.captureSequence(), &CaptureSequence::started, [&starts] { ++starts; });

    xdotool({"key", "ctrl+s"});
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWindow("saveDialog"); }, 10'000));
    auto* save = window.findChild<QFileDialog*>(QStringLiteral("saveDialog"));
    ASSERT_NE(save, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([save] { return save->isActiveWindow(); }, 10'000));
    auto* name = save->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    // With the field emptied, a name ending in z can only come from the letter typed last.
    name->clear();
    // The letter typed last shows that the keys before it were handled.
    xdotool({"key", "ctrl+p", "ctrl+n", "ctrl+q", "ctrl+c", "z"});
    ASSERT_TRUE(QTest::qWaitFor([name] { return name->text().endsWith(u'z'); }, 10'000));
    EXPECT_FALSE(shownWindow("printDialog"));
    EXPECT_EQ(window.findChild<QMessageBox*>(QStringLiteral("exitConfirmation")), nullptr);
    EXPECT_EQ(starts, 0);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(QGuiApplication::clipboard()->ownsClipboard());

    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownWindow("saveDialog"); }, 10'000));
    // Closing the dialog does not give the keyboard back to the window by itself.
    xdotool({"windowactivate", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isActiveWindow(); }, 10'000));
    xdotool({"key", "ctrl+p"});
    ASSERT_TRUE(QTest::qWaitFor([] { return shownWindow("printDialog"); }, 10'000));
    xdotool({"key", "Escape"});
    ASSERT_TRUE(QTest::qWaitFor([] { return !shownWindow("printDialog"); }, 10'000));
    xdotool({"windowactivate", "--sync", QString::number(window.winId())});
    ASSERT_TRUE(QTest::qWaitFor([this] { return window.isActiveWindow(); }, 10'000));
    xdotool({"key", "ctrl+q"});
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
            auto* box = window.findChild<QMessageBox*>(QStringLiteral("exitConfirmation"));
            return box != nullptr && box->isVisible();
        },
        10'000));
    // Cancel must leave the window open and start no capture.
    window.findChild<QMessageBox*>(QStringLiteral("exitConfirmation"))->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(starts, 0);
}

// The wheel scrolls (Shift: sideways), the arrow and page keys too, by a tenth of the viewport
// and by the viewport, never past the picture; Ctrl and the wheel zoom.
TEST_F(WindowBehaviour, TheViewerScrollsAndZoomsByWheelAndKeys) {
    // Larger than the viewport in both directions, so both scroll bars have room to move.
    QImage picture(1920, 1080, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    window.currentCapture().set(picture);
    tabs().setCurrentIndex(1);
    auto* pane = window.findChild<ViewerPane*>(QStringLiteral("viewerPane"));
    auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewerViewport"));
    auto* vertical = window.findChild<QScrollBar*>(QStringLiteral("viewerVerticalScroll"));
    auto* horizontal = window.findChild<QScrollBar*>(QStringLiteral("viewerHorizontalScroll"));
    ASSERT_TRUE(
        QTest::qWaitFor([viewport] { return viewport->isVisible() && viewport->height() > 100; }, 10'000));
    // A line step is a tenth of the viewport, a page is its whole height; with a viewport 500 high
    // that is 50 and 500.
    const int line = viewport->height() / 10;
    const int column = viewport->width() / 10;
    const int page = viewport->height();
    const QPoint centre = viewport->mapToGlobal(viewport->rect().center());
    xdotool({"mousemove", "--sync", QString::number(centre.x()), QString::number(centre.y())});

    const auto at = [&](int x, int y) {
        return QTest::qWaitFor([&] { return horizontal->value() == x && vertical->value() == y; }, 10'000);
    };
    xdotool({"click", "5"});
    EXPECT_TRUE(at(0, line)) << vertical->value();
    xdotool({"click", "--repeat", "2", "5"});
    EXPECT_TRUE(at(0, 3 * line)) << vertical->value();
    xdotool({"click", "4"});
    EXPECT_TRUE(at(0, 2 * line)) << vertical->value();
    // Shift held during the wheel turn scrolls sideways by a tenth of the viewport's width.
    xdotool({"keydown", "shift", "click", "5", "keyup", "shift"});
    EXPECT_TRUE(at(column, 2 * line)) << horizontal->value();

    // The viewport needs the focus for the arrow and page keys to reach it instead of the tab
    // strip.
    viewport->setFocus();
    // From (column, 2 line): Down adds a line and Right a column, giving (2 column, 3 line).
    xdotool({"key", "Down", "Right"});
    EXPECT_TRUE(at(2 * column, 3 * line)) << horizontal->value() << ' ' << vertical->value();
    xdotool({"key", "Next"});
    // Next is Page Down, one whole viewport further down.
    EXPECT_TRUE(at(2 * column, 3 * line + page)) << vertical->value();
    // Prior, Up and Left undo Next, Down and Right, back to (column, 2 line).
    xdotool({"key", "Prior", "Up", "Left"});
    EXPECT_TRUE(at(column, 2 * line)) << horizontal->value() << ' ' << vertical->value();
    // Never past the picture: its last row at the viewport's bottom edge.
    xdotool({"key", "--repeat", "6", "Next"});
    EXPECT_TRUE(at(column, 1080 - viewport->height())) << vertical->value();

    // One Ctrl+wheel-up step zooms to 1.25, so 1920 by 1080 becomes 2400 by 1350.
    xdotool({"keydown", "ctrl", "click", "4", "keyup", "ctrl"});
    EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->zoom() == 1.25; }, 10'000)) << pane->zoom();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("viewerPicture"))->size(), QSize(2400, 1350));
    // Two steps down divide by 1.25 twice: 1.25, then 1.0, then 0.8, so the picture becomes 1536
    // by 864.
    xdotool({"keydown", "ctrl", "click", "--repeat", "2", "5", "keyup", "ctrl"});
    EXPECT_TRUE(QTest::qWaitFor([pane] { return pane->zoom() == 0.8; }, 10'000)) << pane->zoom();
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("viewerPicture"))->size(), QSize(1536, 864));
    // The range follows the zoomed height and is 0 once the whole picture fits in the viewport.
    EXPECT_EQ(vertical->maximum(), std::max(864 - viewport->height(), 0));
}

} // namespace
