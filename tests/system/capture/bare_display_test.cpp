// Grabbing on an X server without MIT-SHM and without a window manager, started here: the
// plain GetImage path, and the input focus standing in for the active window.
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"
#include "tests/system/capture/same_pixels.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace glanzer;

namespace {

QByteArray run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << program.toStdString() << " did not finish";
    }
    const QByteArray errors = process.readAllStandardError();
    if (!errors.isEmpty())
        std::fprintf(stderr, "%s: %s\n", qPrintable(program), errors.constData());
    return process.readAllStandardOutput();
}

// The root window as independent programs read it (ImageMagick's import needs MIT-SHM).
QImage rootGrab() {
    return QImage::fromData(run(QStringLiteral("sh"), {"-c", "xwd -root -silent | convert xwd:- png:-"}),
                            "PNG")
        .convertToFormat(QImage::Format_RGB888);
}

// The number after `label` in xwininfo's report.
int number(const QByteArray& report, const char* label) {
    for (const QByteArray& line : report.split('\n'))
        if (line.trimmed().startsWith(label))
            return line.trimmed().mid(qstrlen(label)).trimmed().toInt();
    ADD_FAILURE() << "no " << label;
    return 0;
}

TEST(BareDisplay, ServerHasNoSharedMemoryAndNoWindowManager) {
    EXPECT_FALSE(run(QStringLiteral("xdpyinfo"), {}).contains("MIT-SHM"));
    EXPECT_FALSE(run(QStringLiteral("xprop"), {"-root", "_NET_SUPPORTING_WM_CHECK"}).contains("window id"));
}

TEST(BareDisplay, GrabsTheScreenAndTheFocusedWindowInPlaceOfTheActiveOne) {
    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
    ASSERT_NE(grabber, nullptr);
    // Nothing holds the focus yet.
    EXPECT_TRUE(grabber->grabActiveWindow().isNull());

    QProcess xterm;
    xterm.start(QStringLiteral("xterm"),
                {"-geometry", "40x10+100+80", "-title", "bare-display-test", "-e", "sleep", "600"});
    ASSERT_TRUE(xterm.waitForStarted());
    const QByteArray id =
        run(QStringLiteral("xdotool"), {"search", "--sync", "--onlyvisible", "--name", "^bare-display-test$"})
            .split('\n')
            .value(0);
    ASSERT_FALSE(id.isEmpty());
    run(QStringLiteral("xdotool"), {"windowfocus", "--sync", QString::fromLatin1(id)});
    // Let the terminal finish drawing.
    QImage before = rootGrab();
    for (int i = 0; i < 20; ++i) {
        QTest::qWait(100);
        const QImage after = rootGrab();
        if (after == before)
            break;
        before = after;
    }

    const QImage screen = grabber->grabScreen();
    EXPECT_EQ(screen.size(), QSize(1280, 1024));
    const QImage reference = rootGrab();
    EXPECT_TRUE(sameRgb(screen, reference));

    const QImage grabbed = grabber->grabActiveWindow();
    const QByteArray info = run(QStringLiteral("xwininfo"), {"-id", QString::fromLatin1(id)});
    // Without a frame around it, the window is its own outer rectangle, border included;
    // xwininfo gives the outer corner and the inner size.
    const QRect outer(number(info, "Absolute upper-left X:"), number(info, "Absolute upper-left Y:"),
                      number(info, "Width:") + 2 * number(info, "Border width:"),
                      number(info, "Height:") + 2 * number(info, "Border width:"));
    ASSERT_EQ(grabbed.size(), outer.size()) << info.toStdString();
    EXPECT_TRUE(sameRgb(grabbed, reference.copy(outer)));

    xterm.kill();
    xterm.waitForFinished();
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 2;
    qputenv("XDG_RUNTIME_DIR", dir.path().toUtf8());
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // -displayfd picks a free display and writes its number once the server listens.
    QProcess xvfb;
    xvfb.setProcessChannelMode(QProcess::SeparateChannels);
    xvfb.start(QStringLiteral("sh"), {"-c", "exec Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp "
                                            "-extension MIT-SHM 2>/dev/null"});
    if (!xvfb.waitForStarted() || !xvfb.waitForReadyRead(20000)) {
        std::fputs("Xvfb did not start\n", stderr);
        return 1;
    }
    const QByteArray number = xvfb.readLine().trimmed();
    qputenv("DISPLAY", ":" + number);
    qputenv("QT_QPA_PLATFORM", "xcb");
    int status = 0;
    {
        QApplication app(argc, argv);
        status = RUN_ALL_TESTS();
    }
    xvfb.terminate();
    xvfb.waitForFinished();
    return status;
}
