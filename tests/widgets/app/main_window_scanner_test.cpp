#include "app/backends.h"
#include "app/main_window.h"
#include "capture/capture_sequence.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"

#include "tests/widgets/capture/scanner_test_support.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace ScannerTest;

// The files the program left in its private folders under `temp`.
QStringList filesLeftIn(const QString& temp) {
    QStringList files;
    for (const QString& folder : QDir(temp).entryList({QStringLiteral("glanzer-*")}, QDir::Dirs))
        for (const QString& file : QDir(temp + u'/' + folder).entryList(QDir::Files | QDir::Hidden))
            files << folder + u'/' + file;
    return files;
}

// A scanner capture as the toolbar starts it: the command, then the delay's tick, after which
// the window is wanted back. The page scanned is shown and its file removed; an acquisition that
// fails, or a scanner that cannot be opened, leaves the viewer empty.
TEST(MainWindowScanner, TheCaptureTickShowsThePageOrLeavesTheViewerEmpty) {
    ASSERT_TRUE(pinTestBackend());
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
    // The program's temporary files go to a folder of the test's.
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    qputenv("TMPDIR", temp.path().toUtf8());
    const auto privateFolders = [&temp] {
        return QDir(temp.path()).entryList({QStringLiteral("glanzer-*")}, QDir::Dirs);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsStore::defaultFilePath());
        configureSane({}, c.fixture);
        {
            MainWindow window(createBackends());
            window.load();
            window.findChild<QRadioButton*>(QStringLiteral("captureKindScanner"))->setChecked(true);
            QImage previous(10, 10, QImage::Format_RGB32);
            previous.fill(Qt::red);
            window.currentCapture().set(previous);
            const CaptureSequence& sequence = window.captureSequence();
            QSignalSpy started(&sequence, &CaptureSequence::started);
            QSignalSpy windowWanted(&sequence, &CaptureSequence::windowWanted);
            User user;
            user.click(QStringLiteral("scannerSettings"),
                       c.scan ? QStringLiteral("Numériser") : QStringLiteral("Annuler"));
            window.show();
            window.startCapture();
            EXPECT_TRUE(QTest::qWaitFor([&windowWanted] { return !windowWanted.isEmpty(); }, 20000));
            ASSERT_EQ(started.count(), 1);
            // The window stays on the screen during a scanner capture.
            EXPECT_FALSE(started.front().front().toBool());
            EXPECT_TRUE(window.isVisible());
            EXPECT_EQ(user.messages(),
                      c.message ? QStringList({QString::fromUtf8(c.message)}) : QStringList());
            EXPECT_EQ(window.currentCapture().isPresent(), c.scan);
            const QImage shown = window.findChild<PictureBox*>(QStringLiteral("viewerPicture"))
                                     ->picture()
                                     .convertToFormat(QImage::Format_RGB32);
            if (c.scan) {
                EXPECT_EQ(firstDifference(shown, scanimagePage()), QString());
                // The page went through a file of the program's own, which is gone.
                EXPECT_EQ(privateFolders().size(), 1);
            } else {
                EXPECT_TRUE(shown.isNull());
            }
            EXPECT_EQ(filesLeftIn(temp.path()), QStringList());
        }
        // The private folder goes with the window.
        EXPECT_EQ(privateFolders(), QStringList());
    }
    qunsetenv("TMPDIR");
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
