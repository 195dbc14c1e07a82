// Saving a real grab of the X screen through the save dialog on a real X server, with the
// file name typed by real key events.
#include "app/main_window.h"
#include "tests/support/tools.h"
#include "tests/unit/output/image_tools.h"
#include "viewer/current_capture.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

using TestTools::xdotool;

// Calls `act` once the save dialog is up and has the keyboard focus.
void whenDialogIsUp(std::function<void(QFileDialog*)> act) {
    auto* poll = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(poll, &QTimer::timeout, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if ((dialog != nullptr && dialog->isActiveWindow()) || clock->elapsed() > 10000) {
            poll->stop();
            poll->deleteLater();
            delete clock;
            if (dialog != nullptr)
                act(dialog);
        }
    });
    poll->start(50);
}

TEST(SaveOnX, TypedNameInTheDialogSavesTheGrabAsJpeg) {
    // Something on the screen besides the desktop: our window and a clock.
    MainWindow window(createBackends());
    window.load();
    window.show();
    QProcess clock;
    clock.start(QStringLiteral("xclock"), {QStringLiteral("-geometry"), QStringLiteral("300x300+50+50")});
    ASSERT_TRUE(clock.waitForStarted());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
             QStringLiteral("--class"), QStringLiteral("XClock")});

    // The screen as the X server holds it, read by ImageMagick's own grabber.
    const QImage grab = ImageTools::parsePpm(ImageTools::run(
        QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"),
                                   QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("ppm:-")}));
    clock.terminate();
    clock.waitForFinished();
    ASSERT_EQ(grab.size(), QSize(1920, 1080));

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ma capture.jpg"));
    window.currentCapture().set(grab);

    bool seen = false;
    whenDialogIsUp([&](QFileDialog* dialog) {
        seen = true;
        dialog->selectNameFilter(dialog->nameFilters().value(2));
        // The user is in the folder and types a bare name. With a whole path typed, the name field
        // completes over the folders it passes, and a Return meeting that completion was now and
        // then taken by it: the dialog stayed open in the folder, and nothing was saved.
        dialog->setDirectory(dir.path());
        // The name field holds "Sans_Nom": replace it as a user would, once it has the keyboard (on a
        // loaded machine the window can be active a moment before its field has the focus).
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([name] { return name->hasFocus(); }, 15'000));
        const QString typed = QFileInfo(path).fileName();
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+a")});
        xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("10"), typed});
        ASSERT_TRUE(QTest::qWaitFor(
            [name, &typed] {
                return name->text() == typed &&
                       (name->completer() == nullptr || !name->completer()->popup()->isVisible());
            },
            15'000))
            << "the name field holds " << name->text().toStdString();
        xdotool({QStringLiteral("key"), QStringLiteral("Return")});
    });
    QAction* save = window.findChild<QAction*>(QStringLiteral("saveAction"));
    ASSERT_NE(save, nullptr);
    save->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&seen] { return seen; }, 15'000)) << "the save dialog did not come up";
    // The file is written once the dialog has taken the name typed.
    ASSERT_TRUE(QTest::qWaitFor([&path] { return QFile::exists(path); }, 15'000));
    const QImage decoded = ImageTools::decodeWithDjpeg(path);
    ASSERT_EQ(decoded.size(), grab.size());
    const double db = ImageTools::psnr(grab, decoded);
    std::printf("X screen grab saved as JPEG: PSNR %.2f dB\n", db);
    EXPECT_GE(db, 30.0);
}

} // namespace
