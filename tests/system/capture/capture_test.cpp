// Captures on the tests' X server with its window manager, started by real key presses
// (xdotool) while another program (xterm) has the focus, and checked against independent
// grabs of the same screen (ImageMagick's import).
#include "app/form1.h"
#include "platform/backend_factories.h"
#include "platform/settings_store.h"
#include "platform/screen_grabber.h"
#include "tests/system/capture/same_pixels.h"
#include "viewer/picture_box.h"

#include <QFile>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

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

void xdotool(const QStringList& arguments) {
    run(QStringLiteral("xdotool"), arguments);
}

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
            m_xterm->kill();
            m_xterm->waitForFinished();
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

    // Presses the combination, checks the main window leaves the screen before the delay
    // tick, releases it and waits for the window to come back.
    void pressCombination(Form1& form, const QString& keys) {
        xdotool({"keydown", keys});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !isMapped(form); }, 5000)) << "the main window stayed";
        EXPECT_TRUE(form.Timer1->isActive());
        EXPECT_EQ(form.delayTicks, 0);
        xdotool({"keyup", keys});
        ASSERT_TRUE(QTest::qWaitFor([&] { return isMapped(form) && !form.Timer1->isActive(); }, 5000))
            << "the main window did not come back";
        EXPECT_EQ(form.delayTicks, 1);
    }

    // The screen as it was during the capture: our window away, the terminal active.
    QImage screenWithoutMainWindow(Form1& form) {
        form.hide();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !isMapped(form); }, 5000));
        activateTerminal();
        return rootGrab();
    }

    static void showMainWindow(Form1& form) {
        form.Form_Load();
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    const std::unique_ptr<ScreenGrabber> m_grabber = makeX11ScreenGrabber();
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
    Form1 form;
    showMainWindow(form);
    startTerminal();

    pressCombination(form, QStringLiteral("ctrl+shift+r"));
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));
    const QImage captured = form.Picture1->picture();
    EXPECT_EQ(captured.size(), QSize(1920, 1080));
    EXPECT_EQ(form.HScroll1->maximum(), (1920 - 385) * 15);
    EXPECT_TRUE(sameRgb(captured, screenWithoutMainWindow(form)));
}

TEST_F(CaptureTest, ActiveWindowCaptureHoldsTheFrameAndTitleBar) {
    Form1 form;
    showMainWindow(form);
    form.Option2->setChecked(true);
    startTerminal();

    pressCombination(form, QStringLiteral("ctrl+alt+shift+r"));
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));
    const QImage captured = form.Picture1->picture();
    const QRect frame = terminalFrame();
    ASSERT_EQ(captured.size(), frame.size());
    const QImage reference = screenWithoutMainWindow(form).copy(frame);
    EXPECT_TRUE(sameRgb(captured, reference));
}

TEST_F(CaptureTest, CtrlRAloneCapturesNothing) {
    Form1 form;
    showMainWindow(form);
    startTerminal();

    // The poll wakes with the first key down; it then runs once a millisecond while keys are held.
    int ticks = 0;
    QObject::connect(form.Timer2, &QTimer::timeout, [&ticks] { ++ticks; });
    xdotool({"keydown", "ctrl+r"});
    ASSERT_TRUE(QTest::qWaitFor([&] { return form.Timer2->isActive(); }, 5000));
    ticks = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 50; }, 5000));
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_TRUE(isMapped(form));
    EXPECT_FALSE(form.Timer1->isActive());
    EXPECT_EQ(form.presencecapture, QStringLiteral("0"));
    xdotool({"keyup", "ctrl+r"});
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

TEST_F(CaptureTest, AClosedActiveWindowGivesAZeroSizePicture) {
    // The active window closes: the window manager may still name it for a while.
    startTerminal();
    m_xterm->kill();
    m_xterm->waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor(
        [] {
            return run(QStringLiteral("xdotool"), {"search", "--name", QStringLiteral("^%1$").arg(title)})
                .isEmpty();
        },
        5000));
    EXPECT_TRUE(m_grabber->grabActiveWindow().isNull());
}

} // namespace
