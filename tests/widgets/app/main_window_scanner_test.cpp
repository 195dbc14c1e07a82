#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"

#include "tests/widgets/capture/scanner_test_support.h"

#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

using namespace glanzer;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace ScannerTest;

// A scanner capture as the toolbar starts it: the command, then the delay's tick, after which
// the window is wanted back. The page scanned is shown; an acquisition that fails, or a scanner
// that cannot be opened, leaves the viewer empty. The window stays on the screen throughout.
TEST(MainWindowScanner, TheCaptureTickShowsThePageOrLeavesTheViewerEmpty) {
    struct Case {
        const char* name;
        QString fixture;
        bool scan;
        const char* message;
    };
    const Case cases[] = {
        {"page scanned", QStringLiteral("test"), true, nullptr},
        {"settings cancelled", QStringLiteral("test"), false, "Acquisition annulée"},
        {"no scanner", QStringLiteral("none"), false, "Impossible d'ouvrir la source de donnée"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsStore::defaultFilePath());
        configureSane({}, c.fixture);
        Backends backends = createBackends();
        backends.scannerWorker = worker();
        MainWindow window(std::move(backends));
        window.load();
        window.findChild<QRadioButton*>(QStringLiteral("captureKindScanner"))->setChecked(true);
        QImage previous(10, 10, QImage::Format_RGB32);
        previous.fill(Qt::red);
        window.currentCapture().set(previous);
        const CaptureSequence& sequence = window.captureSequence();
        QSignalSpy started(&sequence, &CaptureSequence::started);
        User user;
        if (c.fixture == QStringLiteral("test"))
            user.click(QStringLiteral("scannerSettings"),
                       c.scan ? QStringLiteral("Numériser") : QStringLiteral("Annuler"));
        window.show();
        window.startCapture();
        ASSERT_TRUE(waitFor([&] {
            return user.done() && user.answeredAll() &&
                   (c.scan ? window.currentCapture().isPresent() : user.messages().size() == 1);
        }));
        ASSERT_EQ(started.count(), 1);
        // The window stays on the screen during a scanner capture.
        EXPECT_FALSE(started.front().front().toBool());
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(user.messages(), c.message ? QStringList({QString::fromUtf8(c.message)}) : QStringList());
        EXPECT_EQ(window.currentCapture().isPresent(), c.scan);
        const QImage shown = window.findChild<PictureBox*>(QStringLiteral("viewerPicture"))
                                 ->picture()
                                 .convertToFormat(QImage::Format_RGB32);
        if (c.scan)
            EXPECT_EQ(firstDifference(shown, scanimagePage()), QString());
        else
            EXPECT_TRUE(shown.isNull());
    }
    QFile::remove(SettingsStore::defaultFilePath());
}

// No scanner, and the worker slow to say so: the source dialog shows the moment the option is
// clicked, the window keeps running meanwhile, and the answer closes the dialog with its message.
TEST(MainWindowScanner, ChoosingTheScannerShowsItsSourceDialogAtOnce) {
    configureSane({}, QStringLiteral("none"));
    const QString go = fakeFolder() + QStringLiteral("/go");
    QFile::remove(go);
    Backends backends = createBackends();
    backends.scannerWorker = fakeWorker(
        QStringLiteral("while [ ! -e \"$HERE/go\" ]; do sleep 0.02; done\nexec \"$WORKER\" \"$@\""));
    MainWindow window(std::move(backends));
    window.load();
    window.show();
    User user;
    window.findChild<QRadioButton*>(QStringLiteral("captureKindScanner"))->click();
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("scannerSourceDialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());

    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(5);
    ASSERT_TRUE(waitFor([&ticks] { return ticks >= 3; }));
    EXPECT_TRUE(user.messages().isEmpty());
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitFor([&] { return !user.messages().isEmpty() && user.answeredAll(); }));
    EXPECT_EQ(user.messages(), QStringList({"Aucun scanner n'a été trouvé."}));
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("scannerSourceDialog")), nullptr);
    QFile::remove(go);
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
