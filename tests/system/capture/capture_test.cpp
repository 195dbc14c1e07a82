// Captures on the tests' X server with its window manager, started by real key presses
// (xdotool) while another program (xterm) has the focus, and checked against independent
// grabs of the same screen (ImageMagick's import).
#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"
#include "platform/settings_store.h"
#include "tests/support/tools.h"
#include "tests/system/capture/same_pixels.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace glanzer;

namespace {

QByteArray run(const QString& program, const QStringList& arguments, int timeoutMs = 20000) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
        return {};
    }
    return process.readAllStandardOutput();
}

using TestTools::xdotool;

// The root window as an independent program reads it.
QImage rootGrab() {
    QImage image = QImage::fromData(run(QStringLiteral("import"), {"-window", "root", "png:-"}), "PNG");
    return image.convertToFormat(QImage::Format_RGB888);
}

// Whether the X server has the window mapped, as xwininfo reads it.
bool isMapped(QWidget& window) {
    const QByteArray info = run(QStringLiteral("xwininfo"), {"-id", QString::number(window.winId())});
    return info.contains("Map State:") && !info.contains("Map State: IsUnMapped");
}

// Whether `condition` holds at every look for `ms` milliseconds, events running meanwhile.
template <typename Condition> bool holdsThroughout(Condition condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < ms) {
        if (!condition())
            return false;
        QTest::qWait(20);
    }
    return condition();
}

// Numbers of a line "name: a, b, c" or "name = a, b, c" printed by xprop or xwininfo.
QList<int> numbersAfter(const QByteArray& text, const QString& name) {
    QList<int> numbers;
    for (const QString& line : QString::fromUtf8(text).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (!trimmed.startsWith(name))
            continue;
        static const QRegularExpression number(QStringLiteral("-?\\d+"));
        for (auto it = number.globalMatch(trimmed.mid(name.size())); it.hasNext();)
            numbers << it.next().captured().toInt();
        break;
    }
    return numbers;
}

class CaptureTest : public ::testing::Test {
protected:
    static constexpr auto title = "glanzer-capture-test";

    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        ASSERT_NE(m_grabber, nullptr);
    }

    void TearDown() override {
        // Keys left down would stay down for every later test.
        xdotool({"keyup", "ctrl", "shift", "alt", "r"});
        if (m_xterm) {
            EXPECT_TRUE(closeTerminal());
        }
        QFile::remove(SettingsStore::defaultFilePath());
    }

    // Another program to hold the focus: a terminal that shows nothing of what is typed.
    void startTerminal() {
        m_xterm = std::make_unique<QProcess>();
        m_xterm->start(QStringLiteral("xterm"), {"-geometry", "80x24+300+200", "-title", title, "-e", "sh",
                                                 "-c", "stty raw -echo; exec sleep 600"});
        ASSERT_TRUE(m_xterm->waitForStarted());
        const QByteArray id = run(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name",
                                                              QStringLiteral("^%1$").arg(title)});
        m_terminal = id.split('\n').value(0).toULongLong();
        ASSERT_NE(m_terminal, 0U);
        activateTerminal();
    }

    // Ends the terminal and waits until the X server holds no window of it: the next test's
    // terminal, of the same title, must not be confused with one being destroyed.
    bool closeTerminal() {
        m_xterm->kill();
        m_xterm->waitForFinished();
        m_xterm.reset();
        return QTest::qWaitFor(
            [] {
                return run(QStringLiteral("xdotool"), {"search", "--name", QStringLiteral("^%1$").arg(title)})
                    .isEmpty();
            },
            5000);
    }

    void activateTerminal() {
        xdotool({"windowactivate", "--sync", QString::number(m_terminal)});
        // Let the terminal and the window manager finish repainting.
        QImage before = rootGrab();
        for (int i = 0; i < 20; ++i) {
            QTest::qWait(100);
            QImage after = rootGrab();
            if (after == before)
                break;
            before = after;
        }
    }

    // The terminal's frame in root coordinates: its client geometry widened by the frame
    // extents the window manager publishes.
    QRect terminalFrame() {
        const QByteArray info = run(QStringLiteral("xwininfo"), {"-id", QString::number(m_terminal)});
        const int x = numbersAfter(info, QStringLiteral("Absolute upper-left X:")).value(0);
        const int y = numbersAfter(info, QStringLiteral("Absolute upper-left Y:")).value(0);
        const int w = numbersAfter(info, QStringLiteral("Width:")).value(0);
        const int h = numbersAfter(info, QStringLiteral("Height:")).value(0);
        const QList<int> extents = numbersAfter(
            run(QStringLiteral("xprop"), {"-id", QString::number(m_terminal), "_NET_FRAME_EXTENTS"}),
            QStringLiteral("_NET_FRAME_EXTENTS(CARDINAL)"));
        EXPECT_EQ(extents.size(), 4);
        if (extents.size() != 4)
            return {};
        const int left = extents[0], right = extents[1], top = extents[2], bottom = extents[3];
        EXPECT_GT(top, 5) << "the window manager draws no title bar";
        return {x - left, y - top, w + left + right, h + top + bottom};
    }

    // Presses the combination, checks the main window leaves the screen and nothing is taken
    // while the keys are held, releases them and waits for the window to come back with
    // exactly one picture.
    void pressCombination(MainWindow& window, const QString& keys) {
        const CaptureSequence& sequence = window.captureSequence();
        QSignalSpy started(&sequence, &CaptureSequence::started);
        QSignalSpy captured(&sequence, &CaptureSequence::captured);
        QSignalSpy windowWanted(&sequence, &CaptureSequence::windowWanted);
        xdotool({"keydown", keys});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !isMapped(window); }, 5000)) << "the main window stayed";
        EXPECT_GE(started.count(), 1);
        EXPECT_TRUE(started.value(0).value(0).toBool()) << "the window was not asked to hide";
        // Held longer than the delay, the keys keep restarting it: the window stays away and
        // nothing is taken before they are released.
        EXPECT_TRUE(holdsThroughout([&] { return captured.isEmpty() && !isMapped(window); },
                                    2 * CaptureSequence::delayMs));
        xdotool({"keyup", keys});
        ASSERT_TRUE(QTest::qWaitFor([&] { return isMapped(window) && windowWanted.count() > 0; }, 5000))
            << "the main window did not come back";
        EXPECT_EQ(captured.count(), 1);
        // Released keys start nothing more: the window stays and no second picture comes.
        const int startedBefore = started.count();
        EXPECT_TRUE(holdsThroughout([&] { return isMapped(window); }, 2 * CaptureSequence::delayMs));
        EXPECT_EQ(started.count(), startedBefore);
        EXPECT_EQ(captured.count(), 1);
    }

    // The screen as it was during the capture: our window away, the terminal active.
    QImage screenWithoutMainWindow(MainWindow& window) {
        window.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isMapped(window); }, 5000));
        activateTerminal();
        return rootGrab();
    }

    static void showMainWindow(MainWindow& window) {
        window.load();
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // The picture the viewer shows.
    static QImage shownPicture(const MainWindow& window) {
        const auto* picture = window.findChild<PictureBox*>(QStringLiteral("viewerPicture"));
        EXPECT_NE(picture, nullptr);
        return picture ? picture->picture() : QImage();
    }

    const std::unique_ptr<InstantScreenGrabber> m_grabber = makeX11ScreenGrabber();
    std::unique_ptr<QProcess> m_xterm;
    quint64 m_terminal = 0;
};

TEST_F(CaptureTest, GrabScreenEqualsAnIndependentGrab) {
    startTerminal();
    const QImage grabbed = m_grabber->grabScreen();
    const QImage reference = rootGrab();
    EXPECT_EQ(grabbed.size(), QSize(1920, 1080));
    EXPECT_TRUE(sameRgb(grabbed, reference));
}

TEST_F(CaptureTest, KeyCombinationCapturesTheScreenWhileAnotherProgramHasTheFocus) {
    MainWindow window(createBackends());
    showMainWindow(window);
    startTerminal();

    pressCombination(window, QStringLiteral("ctrl+shift+r"));
    EXPECT_TRUE(window.currentCapture().isPresent());
    const QImage captured = shownPicture(window);
    EXPECT_EQ(captured.size(), QSize(1920, 1080));
    // The scroll bar reaches the picture's right edge, one pixel a step.
    const auto* viewport = window.findChild<QWidget*>(QStringLiteral("viewerViewport"));
    ASSERT_NE(viewport, nullptr);
    EXPECT_EQ(window.findChild<QScrollBar*>(QStringLiteral("viewerHorizontalScroll"))->maximum(),
              1920 - viewport->width());
    EXPECT_TRUE(sameRgb(captured, screenWithoutMainWindow(window)));
}

TEST_F(CaptureTest, ActiveWindowCaptureHoldsTheFrameAndTitleBar) {
    MainWindow window(createBackends());
    showMainWindow(window);
    window.findChild<QRadioButton*>(QStringLiteral("captureKindWindow"))->setChecked(true);
    startTerminal();

    pressCombination(window, QStringLiteral("ctrl+alt+shift+r"));
    EXPECT_TRUE(window.currentCapture().isPresent());
    const QImage captured = shownPicture(window);
    const QRect frame = terminalFrame();
    ASSERT_EQ(captured.size(), frame.size());
    const QImage reference = screenWithoutMainWindow(window).copy(frame);
    EXPECT_TRUE(sameRgb(captured, reference));
}

TEST_F(CaptureTest, CtrlRAloneCapturesNothing) {
    MainWindow window(createBackends());
    showMainWindow(window);
    startTerminal();
    QSignalSpy started(&window.captureSequence(), &CaptureSequence::started);

    xdotool({"keydown", "ctrl+r"});
    EXPECT_TRUE(
        holdsThroughout([&] { return started.isEmpty() && isMapped(window); }, 2 * CaptureSequence::delayMs));
    EXPECT_FALSE(window.currentCapture().isPresent());
    // The keys were being watched all along: Shift added to them makes the combination.
    xdotool({"keydown", "shift"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !started.isEmpty(); }, 5000));
    xdotool({"keyup", "ctrl+r+shift"});
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return isMapped(window) && window.currentCapture().isPresent(); }, 5000));
}

TEST_F(CaptureTest, AWindowPartlyOffTheScreenComesBackWithBlackOutside) {
    startTerminal();
    xdotool({"windowmove", "--sync", QString::number(m_terminal), "-200", "-100"});
    activateTerminal();
    const QRect frame = terminalFrame();
    ASSERT_LT(frame.left(), 0);
    ASSERT_LT(frame.top(), 0);

    const QImage grabbed = m_grabber->grabActiveWindow().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(grabbed.size(), frame.size());
    const QRect onScreen = frame & QRect(0, 0, 1920, 1080);
    EXPECT_TRUE(sameRgb(grabbed.copy(onScreen.translated(-frame.topLeft())), rootGrab().copy(onScreen)));
    for (const QPoint outside : {QPoint(0, 0), QPoint(-frame.left() - 1, 5), QPoint(5, -frame.top() - 1)})
        EXPECT_EQ(grabbed.pixelColor(outside), QColor(Qt::black));
}

TEST_F(CaptureTest, AWindowLargerThanTheScreenComesBackAsItsPartOnTheScreen) {
    startTerminal();
    const QSize screen = rootGrab().size();
    ASSERT_FALSE(screen.isEmpty());
    const QString id = QString::number(m_terminal);
    xdotool({"windowmove", "--sync", id, "-40", "-30"});
    xdotool({"windowsize", "--sync", id, QString::number(3 * screen.width()),
             QString::number(3 * screen.height())});
    activateTerminal();
    const QRect frame = terminalFrame();
    ASSERT_GT(frame.width(), screen.width());
    ASSERT_GT(frame.height(), screen.height());

    const QImage grabbed = m_grabber->grabActiveWindow().convertToFormat(QImage::Format_RGB888);
    ASSERT_EQ(grabbed.size(), screen);
    EXPECT_TRUE(sameRgb(grabbed, rootGrab()));
}

TEST_F(CaptureTest, AClosedActiveWindowGivesAZeroSizePicture) {
    // The active window closes: the window manager may still name it for a while.
    startTerminal();
    ASSERT_TRUE(closeTerminal());
    EXPECT_TRUE(m_grabber->grabActiveWindow().isNull());
}

} // namespace
