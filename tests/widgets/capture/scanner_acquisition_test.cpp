/*
 * Drives scanner sessions and the scanner acquisition end to end, against SANE's test backend and
 * against shell-script workers that fake or break the protocol. The first tests work a
 * ScannerSession directly: a Report records every signal it emits, scanThrough opens the session
 * and scans as soon as it has opened, and each case checks the single end, the pages and that the
 * worker went. The fixture tests build a ScannerAcquisition over a window of their own and let a
 * User script click through its dialogs and answer its message boxes, checking the picture and the
 * French messages. Each case calls configureSane first, because SANE reads that configuration
 * afresh each time a worker starts it.
 */
#include "capture/scanner_acquisition.h"
#include "capture/scanner_session.h"
#include "lang/language_texts.h"

#include "tests/widgets/capture/scanner_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <ostream>

using namespace glanzer;

// Lets GoogleTest print QString values in failure messages; GoogleTest finds PrintTo by
// argument-dependent lookup, so it has to sit in Qt's namespace.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace glanzer::Scanner {
// Prints a SessionEnd by name in failure messages.
inline void PrintTo(SessionEnd end, std::ostream* out) {
    // The name is picked by the enum's integer value, so this list must follow the enum's order.
    const char* names[] = {"Done", "OpenFailed", "StartFailed", "Interrupted", "Cancelled", "WorkerLost"};
    *out << names[static_cast<int>(end)];
}
} // namespace glanzer::Scanner

namespace {

using namespace ScannerTest;
using Scanner::ScannerSession;
using Scanner::SessionEnd;

// The source name of the test backend's feeder, used both as the configured scan source and as the
// choice made in the settings dialog.
const QString adf = QStringLiteral("Automatic Document Feeder");

// What a session reported.
struct Report {
    // Connects to the session's signals without a context object, and the lambdas write into this
    // Report; each test builds it in the same scope as the session it watches.
    explicit Report(ScannerSession& session) {
        QObject::connect(&session, &ScannerSession::opened, [this](const QList<Scanner::SettingChoice>& s) {
            settings = s;
            // Counts openings so that a test can check the session opened exactly once.
            ++openings;
        });
        // Keeps only the number of the latest page that started.
        QObject::connect(&session, &ScannerSession::pageStarted, [this](int page) { started = page; });
        QObject::connect(&session, &ScannerSession::pageArrived, [this](const QImage& p) { pages << p; });
        // Every end is kept, so a test that expects a single end also catches a second one.
        QObject::connect(&session, &ScannerSession::finished, [this](SessionEnd how) { ends << how; });
        QObject::connect(&session, &ScannerSession::workerEnded, [this] { workerGone = true; });
    }

    int openings = 0;
    QList<Scanner::SettingChoice> settings;
    int started = 0;
    QList<QImage> pages;
    QList<SessionEnd> ends;
    bool workerGone = false;
};

// One scan through a session: opened, then scanned with the device's own settings.
void scanThrough(ScannerSession& session, Report& report) {
    // Scans with empty settings as soon as the session reports it opened; the session is the
    // context, so the connection goes away with it.
    QObject::connect(&session, &ScannerSession::opened, &session, [&session] { session.scan({}); });
    session.open({}, {});
    // ASSERT only returns from this function, so callers check report.ends themselves afterwards.
    ASSERT_TRUE(waitFor([&report] { return !report.ends.isEmpty(); }));
}

// The bytes of `frames` written to the program by a fake worker.
QString printed(const std::vector<std::vector<std::uint8_t>>& frames) {
    // Each byte becomes a three-digit octal escape for the shell's printf: 10 gives \012 and 255
    // gives \377; the frames are laid end to end.
    QString octal;
    for (const auto& f : frames)
        for (std::uint8_t b : f)
            octal += QStringLiteral("\\%1").arg(b, 3, 8, QLatin1Char('0'));
    // In a fake worker, descriptor 3 is the program's socket, so printf writes the frames straight
    // to the session.
    return QStringLiteral("printf '%1' >&3").arg(octal);
}

std::vector<std::uint8_t> settingsFrame() {
    // A Settings frame with an empty list: the smallest answer a fake can give to Open.
    return ScannerProtocol::frame(ScannerProtocol::Kind::Settings,
                                  ScannerProtocol::encode(std::vector<ScannerProtocol::Setting>{}));
}

// How many descriptors this process holds open.
int openDescriptors() {
    // Reads /proc/self/fd, so this works only on Linux. The tests compare two counts, so
    // descriptors that are open in both cancel out.
    return static_cast<int>(
        QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Whether the process `pid` is gone (and collected).
bool gone(qint64 pid) {
    // Signal 0 only checks that the process exists. The call fails once the process has been
    // reaped, while a zombie that nobody has collected still counts as present.
    return ::kill(static_cast<pid_t>(pid), 0) != 0;
}

qint64 pidWritten() {
    QFile file(fakeFolder() + QStringLiteral("/pid"));
    // Returns 0 when the fake has not written its pid yet or the file cannot be read.
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().toLongLong() : 0;
}

// A worker that tells its process id, then is the real one.
QString workerTellingItsPid() {
    // Without this, a pid left by an earlier fake would be read as this fake's pid.
    QFile::remove(fakeFolder() + QStringLiteral("/pid"));
    // The pid is written to pid.new and then renamed, so a reader never sees a half-written
    // number; exec keeps the same process id, so the pid read is the real worker's.
    return fakeWorker(QStringLiteral("echo $$ > \"$HERE/pid.new\" && mv \"$HERE/pid.new\" \"$HERE/pid\"\n"
                                     "exec \"$WORKER\" \"$@\""));
}

// Each format the backend sends becomes the same picture scanimage writes.
TEST(SaneScannerTest, OnePageMatchesScanimageInEveryFormat) {
    struct Case {
        const char* name;
        QStringList config;
    };
    // Each case appends lines to the test backend's configuration. The worker and scanimage read
    // the same configuration, so both scan the same page.
    const Case cases[] = {
        {"colour", {}},
        {"colour, a backend that offers non-blocking reads", {"non-blocking true", "select-fd true"}},
        {"grey", {"mode Gray"}},
        {"line art", {"mode Gray", "depth 1"}},
        {"grey 16 bits", {"mode Gray", "depth 16"}},
        {"colour 16 bits", {"depth 16"}},
        {"hand scanner of unknown height", {"hand-scanner true"}},
        {"odd width, padded rows", {"br_x 77.0", "resolution 33.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        ScannerSession session(worker());
        Report report(session);
        scanThrough(session, report);
        EXPECT_EQ(report.ends, QList<SessionEnd>{SessionEnd::Done});
        ASSERT_EQ(report.pages.size(), 1);
        // Taken after the session's scan, while the case's configuration is still in place.
        const QImage expected = scanimagePage();
        ASSERT_FALSE(expected.isNull());
        // The page is converted because decoded gives RGB32. An empty string means the pictures
        // are equal; otherwise the failure shows the first pixel that differs.
        EXPECT_EQ(firstDifference(report.pages.front().convertToFormat(QImage::Format_RGB32), expected),
                  QString());
        // The worker goes once the page is in.
        EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
    }
}

// The test backend's feeder holds ten sheets; a cancel on the fourth keeps the three before.
TEST(SaneScannerTest, TheFeederDeliversItsSheetsUntilEmptyOrCancelled) {
    struct Case {
        const char* name;
        QStringList config;
        int cancelOn;
        int sheets;
        SessionEnd end;
    };
    // A cancelOn of 0 never matches, because pages are counted from 1 (a cancel on 4 keeps 3). The
    // slower reads of the second case keep page four in transfer when the cancel arrives.
    const Case cases[] = {
        {"all", slowPages(4096, 10000), 0, 10, SessionEnd::Done},
        {"cancel on the fourth", slowPages(2048, 50000), 4, 3, SessionEnd::Cancelled},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(QStringList({QStringLiteral("scan-source \"%1\"").arg(adf)}) + c.config);
        ScannerSession session(worker());
        Report report(session);
        // Cancels from inside pageStarted, as the page named begins.
        QObject::connect(&session, &ScannerSession::pageStarted, &session, [&](int page) {
            if (page == c.cancelOn)
                session.cancel();
        });
        scanThrough(session, report);
        EXPECT_EQ(report.pages.size(), c.sheets);
        EXPECT_EQ(report.ends, QList<SessionEnd>{c.end});
        EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
    }
}

TEST(SaneScannerTest, BackendFaultsEndTheTransfer) {
    struct Case {
        const char* name;
        QStringList config;
        QString device;
        SessionEnd end;
    };
    // Read faults interrupt a transfer already under way, three-pass frames are refused at start,
    // and test:7 is a device name the backend does not list, so the open itself fails.
    const Case cases[] = {
        {"I/O error on read", {"read-status-code \"SANE_STATUS_IO_ERROR\""}, {}, SessionEnd::Interrupted},
        {"jam on read", {"read-status-code \"SANE_STATUS_JAMMED\""}, {}, SessionEnd::Interrupted},
        {"three-pass frames", {"three-pass true"}, {}, SessionEnd::StartFailed},
        {"a device that is not there", {}, QStringLiteral("test:7"), SessionEnd::OpenFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        ScannerSession session(worker());
        Report report(session);
        QObject::connect(&session, &ScannerSession::opened, &session, [&session] { session.scan({}); });
        // Works like scanThrough, but with the case's device name.
        session.open(c.device, {});
        ASSERT_TRUE(waitFor([&report] { return !report.ends.isEmpty(); }));
        EXPECT_EQ(report.ends, QList<SessionEnd>{c.end});
        // No case gets as far as a complete page.
        EXPECT_TRUE(report.pages.isEmpty());
        EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
    }
}

// A worker that crashes, hangs or says what makes no sense ends the task, and is ended.
TEST(SaneScannerTest, WorkerFaultsEndTheTaskAndTheWorker) {
    using ScannerProtocol::Kind;
    namespace P = ScannerProtocol;
    // A grey page of one line, 4 pixels wide at 4 bytes per line, takes 4 bytes in all, so five
    // bytes of data overrun it.
    P::PageStart start;
    start.layout.channels = Scanner::PageLayout::Channels::Gray;
    start.layout.width = 4;
    start.layout.bytesPerLine = 4;
    start.lines = 1;
    const auto pageStart = P::frame(Kind::PageStart, P::encode(start));
    // The same page with 4 lines takes 16 bytes, so five bytes leave it unfinished.
    start.lines = 4;
    const auto longerPageStart = P::frame(Kind::PageStart, P::encode(start));
    const std::vector<std::uint8_t> fiveBytes = {1, 2, 3, 4, 5};
    // The program's Open and Scan requests, read off before the fake answers each.
    const QString readOpen = QStringLiteral("head -c 13 <&3 >/dev/null\n");
    const QString readScan = QStringLiteral("head -c 9 <&3 >/dev/null\n");
    // Drains the socket and keeps it open without ever answering, so the session has to notice the
    // silence or the fault on its own.
    const QString idle = QStringLiteral("exec cat <&3 >/dev/null");
    struct Case {
        const char* name;
        QString script;
    };
    const Case cases[] = {
        {"no such program", {}},
        {"crashes at once", QStringLiteral("kill -KILL $$")},
        {"text, not frames", QStringLiteral("echo 'SANE says hello' >&3\n") + idle},
        {"silent", idle},
        {"a page before any scan", readOpen + printed({pageStart}) + "\n" + idle},
        {"page data with no page", readOpen + printed({settingsFrame()}) + "\n" + readScan +
                                       printed({P::frame(Kind::PageData, fiveBytes)}) + "\n" + idle},
        {"a page longer than it said", readOpen + printed({settingsFrame()}) + "\n" + readScan +
                                           printed({pageStart, P::frame(Kind::PageData, fiveBytes)}) + "\n" +
                                           idle},
        {"a page end before its first line", readOpen + printed({settingsFrame()}) + "\n" + readScan +
                                                 printed({pageStart, P::frame(Kind::PageEnd)}) + "\n" + idle},
        {"done without a page", readOpen + printed({settingsFrame()}) + "\n" + readScan +
                                    printed({P::frame(Kind::Finished, P::encode(P::Outcome::Done))}) + "\n" +
                                    idle},
        {"silent in the middle of a page",
         readOpen + printed({settingsFrame()}) + "\n" + readScan + printed({pageStart}) + "\n" + idle},
        {"garbage in the middle of a page's data",
         readOpen + printed({settingsFrame()}) + "\n" + readScan +
             printed({longerPageStart, P::frame(Kind::PageData, fiveBytes)}) +
             "\necho 'SANE says hello' >&3\n" + idle},
        {"gone in the middle of a page's data",
         readOpen + printed({settingsFrame()}) + "\n" + readScan +
             printed({longerPageStart, P::frame(Kind::PageData, fiveBytes)}) + "\nkill -KILL $$"},
    };
    // Qt keeps a pipe of its own from the first process it starts.
    QProcess first;
    // Started once and left to end before any count is taken, so the pipe Qt keeps is not taken
    // for a leak of the first case.
    first.start(QStringLiteral("true"));
    ASSERT_TRUE(waitFor([&first] { return first.state() == QProcess::NotRunning; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted before the session exists and compared after its scope closes.
        const int descriptors = openDescriptors();
        {
            ScannerSession session(c.script.isEmpty() ? fakeFolder() + QStringLiteral("/missing")
                                                      : fakeWorker(c.script));
            // Short enough for the silent cases to end well within waitFor's 20 seconds.
            session.setSilenceLimit(std::chrono::milliseconds(500));
            Report report(session);
            scanThrough(session, report);
            // Every case, even a worker that never started, ends as WorkerLost and never delivers
            // a page.
            EXPECT_EQ(report.ends, QList<SessionEnd>{SessionEnd::WorkerLost});
            EXPECT_TRUE(report.pages.isEmpty());
            EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
        }
        // Nothing of the task is held: its socket is closed with it.
        EXPECT_EQ(openDescriptors(), descriptors);
    }
}

// Annuler ends the task at once; the worker stops, or is ended when it does not.
TEST(SaneScannerTest, ACancelStopsTheWorker) {
    // Reads of 1024 bytes, a tenth of a second apart, keep the scan running when the first
    // progress comes.
    configureSane(slowPages(1024, 100000));
    {
        SCOPED_TRACE("a worker that stops");
        ScannerSession session(worker());
        Report report(session);
        QObject::connect(&session, &ScannerSession::progress, &session, [&session] { session.cancel(); });
        scanThrough(session, report);
        EXPECT_EQ(report.ends, QList<SessionEnd>{SessionEnd::Cancelled});
        EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
    }
    {
        SCOPED_TRACE("a worker that hears nothing");
        QFile::remove(fakeFolder() + QStringLiteral("/pid"));
        // Answers Open with empty settings, writes its pid, then execs tail, which never reads the
        // socket and so never notices the cancel.
        const QString deaf = fakeWorker(
            QStringLiteral(
                "head -c 13 <&3 >/dev/null\n%1\necho $$ > \"$HERE/pid.new\" && mv \"$HERE/pid.new\" "
                "\"$HERE/pid\"\nexec tail -f /dev/null")
                .arg(printed({settingsFrame()})));
        ScannerSession session(deaf);
        Report report(session);
        session.open({}, {});
        // Waits for both, so the pid is read after the session has opened and before the cancel.
        ASSERT_TRUE(waitFor([&report] { return report.openings == 1 && pidWritten() > 0; }));
        const qint64 pid = pidWritten();
        session.cancel();
        // Checked right after cancel without waiting: the Cancelled end is reported from within
        // cancel.
        EXPECT_EQ(report.ends, QList<SessionEnd>{SessionEnd::Cancelled});
        // The session gives the worker time to stop before ending it, so right after the cancel
        // the worker must still be alive.
        EXPECT_FALSE(gone(pid)) << "ended before it was given its time";
        EXPECT_TRUE(waitFor([&report] { return report.workerGone; }));
        // Once the session reports that the worker ended, the process has also been collected.
        EXPECT_TRUE(gone(pid));
    }
}

// The acquisition, its dialogs and messages over a window of their own.
class ScannerAcquisitionTest : public ::testing::Test {
protected:
    // Replaces any earlier acquisition, destroying it, so a test can start again with another
    // program; the title given here is the one every message box must carry.
    ScannerAcquisition& start(const QString& program = worker()) {
        acquisition =
            std::make_unique<ScannerAcquisition>(program, texts, &window, QStringLiteral("Glanzer"));
        return *acquisition;
    }

    // One capture, to its end and its messages answered; the picture it gave.
    QImage capture(User& user) {
        // The spy is set up before acquire, so a finished signal emitted during acquire is not
        // missed.
        QSignalSpy finished(acquisition.get(), &ScannerAcquisition::finished);
        acquisition->acquire();
        // Also waits for the answers, so all of this capture's messages are in before the test
        // reads them.
        EXPECT_TRUE(waitFor([&] { return !finished.isEmpty() && user.answeredAll(); }));
        // The picture is the first argument of the first finished signal, or a null image when
        // finished never came.
        return finished.isEmpty() ? QImage() : finished.front().front().value<QImage>();
    }

    // The source dialog, to its end and its messages answered.
    void chooseSource(User& user) {
        acquisition->chooseSource();
        EXPECT_TRUE(waitFor([&] {
            // Done once the script is used up, no message is waiting and the dialog has gone.
            return user.done() && user.answeredAll() &&
                   !window.findChild<QWidget*>(QStringLiteral("scannerSourceDialog"));
        }));
    }

    // Declared first, so it is destroyed last, after the acquisition that shows its dialogs over
    // it.
    QWidget window;
    // No file exists at this path, so no language file is read and the tests expect the French
    // messages.
    LanguageTexts texts{QStringLiteral("/nonexistent/glanzerlang.ini")};
    std::unique_ptr<ScannerAcquisition> acquisition;
};

// The dialog shows the moment the option is clicked, and the window runs while the worker
// looks for devices; the list fills in once they are found.
TEST_F(ScannerAcquisitionTest, TheSourceDialogShowsAtOnceAndFillsIn) {
    configureSane();
    // The fake worker waits for this file before it runs the real worker, which holds up the
    // device search for as long as the test likes.
    const QString go = fakeFolder() + QStringLiteral("/go");
    // Removed first in case an earlier run left it behind.
    QFile::remove(go);
    start(fakeWorker(
        QStringLiteral("while [ ! -e \"$HERE/go\" ]; do sleep 0.02; done\nexec \"$WORKER\" \"$@\"")));
    acquisition->chooseSource();
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("scannerSourceDialog"));
    ASSERT_NE(dialog, nullptr);
    // The dialog is visible before any device has answered.
    EXPECT_TRUE(dialog->isVisible());
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
    EXPECT_EQ(list->topLevelItemCount(), 0);
    QPushButton* select = buttonLabelled(dialog, QStringLiteral("Sélectionner"));
    EXPECT_FALSE(select->isEnabled());

    // Timers and clicks are served while the devices are looked for.
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(5);
    QPushButton other(QStringLiteral("other"), &window);
    QSignalSpy clicked(&other, &QPushButton::clicked);
    // Three ticks of a 5 ms timer and a delivered click show that the event loop runs while the
    // worker is held.
    ASSERT_TRUE(waitFor([&ticks] { return ticks >= 3; }));
    QTest::mouseClick(&other, Qt::LeftButton);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_EQ(list->topLevelItemCount(), 0);

    // Opening the file for writing creates the empty file that releases the worker.
    QFile(go).open(QIODevice::WriteOnly);
    // Under this configuration the test backend lists two devices.
    ASSERT_TRUE(waitFor([list] { return list->topLevelItemCount() == 2; }));
    EXPECT_TRUE(select->isEnabled());
    select->click();
    // Removed so that a later fake waiting on go does not start at once.
    QFile::remove(go);
}

TEST_F(ScannerAcquisitionTest, SourceDialogListsTheTestDevicesAndKeepsTheChoice) {
    configureSane();
    start();
    User user;
    QStringList rows;
    // Returns false while the list is still empty, so User tries again on its next look.
    user.then(QStringLiteral("scannerSourceDialog"), [&rows](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        if (list->topLevelItemCount() == 0)
            return false;
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
        }
        // Picks the second row, which is test:1.
        list->setCurrentItem(list->topLevelItem(1));
        buttonLabelled(w, QStringLiteral("Sélectionner"))->click();
        return true;
    });
    chooseSource(user);
    EXPECT_EQ(rows, QStringList({"Noname|frontend-tester|test:0", "Noname|frontend-tester|test:1"}));
    EXPECT_TRUE(user.messages().isEmpty());

    // The choice stays: the dialog opens on it, and cancelling says so.
    QString current;
    user.then(QStringLiteral("scannerSourceDialog"), [&current](QWidget* w) {
        const QTreeWidgetItem* item = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"))->currentItem();
        // No current item yet, so the action is tried again.
        if (item == nullptr)
            return false;
        current = item->text(2);
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    });
    chooseSource(user);
    EXPECT_EQ(current, QStringLiteral("test:1"));
    // Annuler in the source dialog is reported as a cancel by the user.
    EXPECT_EQ(user.messages(), QStringList({"L'utilisateur a annulé !"}));
    EXPECT_EQ(user.titles(), QStringList({"Glanzer"}));

    // The capture scans the device chosen: test:1 is gone, so it cannot be opened.
    configureSane({"number_of_devices 1"});
    EXPECT_TRUE(capture(user).isNull());
    EXPECT_EQ(user.messages().last(), QStringLiteral("Impossible d'ouvrir la source de donnée"));
}

// No scanner: the user learns that none was found, in French or in the selected language.
TEST_F(ScannerAcquisitionTest, NoDeviceSaysNoScannerWasFoundInTheSelectedLanguage) {
    // The none fixture, under which the test backend lists no device.
    configureSane({}, QStringLiteral("none"));
    start();
    User user;
    chooseSource(user);
    EXPECT_EQ(user.messages(), QStringList({"Aucun scanner n'a été trouvé."}));

    QTemporaryDir languages;
    QFile file(languages.filePath(QStringLiteral("glanzerlang.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The F255 key holds the no-scanner text, and its value replaces the French one.
    file.write("[English]\r\nF255=No scanner answered\r\n");
    file.close();
    LanguageTexts english(file.fileName());
    english.load();
    // A new acquisition with the English texts, the same window and the same title; user keeps the
    // messages of both runs.
    acquisition = std::make_unique<ScannerAcquisition>(worker(), english, &window, QStringLiteral("Glanzer"));
    chooseSource(user);
    EXPECT_EQ(user.messages(), QStringList({"Aucun scanner n'a été trouvé.", "No scanner answered"}));
}

TEST_F(ScannerAcquisitionTest, ACaptureGivesThePage) {
    configureSane();
    start();
    User user;
    // Starts the scan with the settings the device offers.
    user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
    const QImage page = capture(user);
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.messages().isEmpty());
    EXPECT_EQ(firstDifference(page.convertToFormat(QImage::Format_RGB32), scanimagePage()), QString());
}

TEST_F(ScannerAcquisitionTest, AFeederCaptureGivesTheLastSheetKept) {
    struct Case {
        const char* name;
        QStringList config;
        int cancelOn;
    };
    // Without slow reads all ten sheets come; in the slow case the cancel catches page four.
    const Case cases[] = {
        {"all ten", {}, 0},
        {"cancel on the fourth", slowPages(2048, 50000), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        User user;
        // Chooses the feeder in the settings dialog before scanning.
        user.then(QStringLiteral("scannerSettings"), scanWith(QStringLiteral("source"), adf));
        if (c.cancelOn > 0)
            user.then(QStringLiteral("scannerProgress"), cancelOnPage(c.cancelOn));
        const QImage page = capture(user);
        EXPECT_TRUE(user.done());
        // A cancel during a feeder scan is not reported as a failure.
        EXPECT_TRUE(user.messages().isEmpty());
        EXPECT_EQ(page.size(), scanimagePage().size());
    }
}

// Every failing road ends with its message and no picture, and the next capture opens the
// scanner again.
TEST_F(ScannerAcquisitionTest, AFailedCaptureIsToldAndGivesNoPicture) {
    struct Case {
        const char* name;
        QStringList config;
        User::Action settings;
        User::Action progress;
        const char* message;
    };
    // Annuler in the settings dialog ends the capture before any scan starts.
    const auto cancelSettings = [](QWidget* w) {
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    };
    const Case cases[] = {
        {"cancel during the scan", endlessPage(), scanWith(QStringLiteral("mode"), "Color"), cancelOnPage(1),
         "Acquisition annulée"},
        {"cancel in the settings", {}, cancelSettings, nullptr, "Acquisition annulée"},
        {"error mid-page",
         {"read-status-code \"SANE_STATUS_IO_ERROR\""},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         "Acquisition annulée"},
        // Refused once the settings are chosen: the scanner never started.
        {"three-pass frames",
         {"three-pass true"},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         "Impossible d'initier le transfert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        User user;
        user.then(QStringLiteral("scannerSettings"), c.settings);
        // A nullptr leaves out the progress step, so done() does not wait for one.
        if (c.progress)
            user.then(QStringLiteral("scannerProgress"), c.progress);
        EXPECT_TRUE(capture(user).isNull());
        EXPECT_TRUE(user.done());
        EXPECT_EQ(user.messages(), QStringList({QString::fromUtf8(c.message)}));
        // Exactly one message per case, shown under the acquisition's title.
        EXPECT_EQ(user.titles(), QStringList({"Glanzer"}));

        // Back to the plain configuration: the same acquisition must open the scanner again and
        // give a picture.
        configureSane();
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        EXPECT_FALSE(capture(user).isNull());
    }
}

// A worker killed in the middle of a page, or one that speaks garbage: the capture ends with a
// message, and the program goes on: the next capture scans.
TEST_F(ScannerAcquisitionTest, AWorkerThatFailsIsToldAndTheWindowGoesOn) {
    struct Case {
        const char* name;
        QString program;
        bool killOnPage;
    };
    const Case cases[] = {
        {"killed in the middle of a page", workerTellingItsPid(), true},
        {"garbage", fakeWorker(QStringLiteral("echo 'SANE says hello' >&3\nexec cat <&3 >/dev/null")), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An endless page, so the kill lands in the middle of a page.
        configureSane(endlessPage());
        start(c.program);
        User user;
        if (c.killOnPage)
            user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"))
                .then(QStringLiteral("scannerProgress"), [](QWidget*) {
                    // Tried again until the worker has written its pid and the kill succeeds.
                    return pidWritten() > 0 && ::kill(static_cast<pid_t>(pidWritten()), SIGKILL) == 0;
                });
        EXPECT_TRUE(capture(user).isNull());
        EXPECT_TRUE(user.done());
        // Both faults give the same unexpected-error message.
        EXPECT_EQ(user.messages(), QStringList({"Erreur inatendue !"}));
        // The progress window is closed after the failure.
        EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("scannerProgress")), nullptr);

        configureSane();
        start();
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        EXPECT_FALSE(capture(user).isNull());
        // A fresh acquisition on the real worker must scan without adding a message, so the count
        // stays at one.
        EXPECT_EQ(user.messages().size(), 1);
    }
}

TEST_F(ScannerAcquisitionTest, ASlowScanKeepsTheEventLoopRunning) {
    configureSane(slowPages(1024, 100000));
    start();
    User user;
    user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
    int ticks = 0;
    QTimer clock;
    QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
    clock.start(10);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(capture(user).isNull());
    // A loop frozen during the scan would see at most one tick.
    ASSERT_GT(elapsed.elapsed(), 300);
    // Over 300 ms a running loop gives about 30 ticks of the 10 ms timer; requiring 5 leaves room
    // for a loaded machine.
    EXPECT_GE(ticks, 5) << "over " << elapsed.elapsed() << " ms";
}

// With no worker to reach, nothing is listed and nothing opens.
TEST_F(ScannerAcquisitionTest, NoScannerAtAll) {
    // An empty program, so no worker can be started.
    start(QString());
    User user;
    chooseSource(user);
    EXPECT_TRUE(capture(user).isNull());
    // First the source dialog's failure, then the capture's failure to open.
    EXPECT_EQ(user.messages(),
              QStringList({"Une erreur twain est survenue !", "Impossible d'ouvrir la source de donnée"}));
}

} // namespace
