#include "capture/scanner_acquisition.h"
#include "lang/language_texts.h"
#include "platform/backend_factories.h"
#include "platform/scanner.h"

#include "tests/widgets/capture/scanner_test_support.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace ScannerTest;

const QString adf = QStringLiteral("Automatic Document Feeder");

// The scanner through SANE, and the acquisition driving it, over a window of their own; the
// program's temporary files go to a folder of the test's.
class ScannerFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pinTestBackend());
        ASSERT_TRUE(m_temp.isValid());
        qputenv("TMPDIR", m_temp.path().toUtf8());
    }

    void TearDown() override {
        acquisition.reset();
        device.reset();
        // Nothing left behind: the acquisition's folder goes with it.
        EXPECT_EQ(QDir(m_temp.path()).entryList({QStringLiteral("glanzer-*")}, QDir::AllEntries),
                  QStringList());
        qunsetenv("TMPDIR");
    }

    // A new scanner with the SANE configuration now in force, and its acquisition.
    ScannerAcquisition& start() {
        acquisition.reset();
        device.reset();
        device = makeSaneScanner();
        acquisition =
            std::make_unique<ScannerAcquisition>(*device, texts, &window, QStringLiteral("Glanzer"));
        return *acquisition;
    }

    // The acquisition's private folder.
    QString folder() const {
        const QStringList made = QDir(m_temp.path()).entryList({QStringLiteral("glanzer-*")}, QDir::Dirs);
        return made.size() == 1 ? QDir(m_temp.path()).filePath(made.front()) : QString();
    }

    // The files in the acquisition's folder; a folder that is missing holds none.
    QStringList filesLeft() const {
        const QString path = folder();
        return path.isEmpty() ? QStringList() : QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    // Opens the scanner and starts a transfer without its settings dialog.
    void startTransfer() {
        ASSERT_EQ(device->open(), ScannerResult::Done);
        ASSERT_EQ(device->prepare(), ScannerResult::Done);
        ASSERT_EQ(device->start(&window, false), ScannerResult::Done);
    }

    QWidget window;
    LanguageTexts texts{QStringLiteral("/nonexistent/glanzerlang.ini")};
    std::unique_ptr<ScannerDevice> device;
    std::unique_ptr<ScannerAcquisition> acquisition;

private:
    QTemporaryDir m_temp;
};

using SaneScannerTest = ScannerFixture;
using ScannerAcquisitionTest = ScannerFixture;

// Each format the backend sends becomes the same picture scanimage writes, in a 24-bit BMP that
// an independent decoder reads.
TEST_F(SaneScannerTest, OnePageMatchesScanimageInEveryFormat) {
    struct Case {
        const char* name;
        QStringList config;
    };
    const Case cases[] = {
        {"colour, read on a worker", {}},
        {"colour, non-blocking reads on the select descriptor", {"non-blocking true", "select-fd true"}},
        {"colour, non-blocking without descriptor", {"non-blocking true"}},
        {"grey", {"mode Gray"}},
        {"line art", {"mode Gray", "depth 1"}},
        {"grey 16 bits", {"mode Gray", "depth 16"}},
        {"colour 16 bits", {"depth 16"}},
        {"hand scanner of unknown height", {"hand-scanner true"}},
        {"odd width, padded rows", {"br_x 77.0", "resolution 33.0"}},
    };
    QTemporaryDir out;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        startTransfer();
        ASSERT_EQ(device->waitForFirstPage(), ScannerResult::Done);
        const std::unique_ptr<ScannedPage> page = device->nextPage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(device->nextPage(), nullptr);
        device->close();

        const QString path = out.filePath(QStringLiteral("page.bmp"));
        ASSERT_TRUE(Scanner::saveAsBmp(*page, path));
        QFile bmp(path);
        ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
        const QByteArray bytes = bmp.readAll();
        ASSERT_GT(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(bytes[28], 24);
        const QImage expected = scanimagePage();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(firstDifference(decoded(bytes, QStringLiteral("bmp")), expected), QString());
    }
}

// The test backend's feeder holds ten sheets; a cancel on the fourth keeps the three before.
TEST_F(SaneScannerTest, TheFeederDeliversItsSheetsUntilEmptyOrCancelled) {
    struct Case {
        const char* name;
        QStringList config;
        int cancelOn;
        int sheets;
    };
    const Case cases[] = {
        {"all", slowPages(4096, 10000), 0, 10},
        {"cancel on the fourth", slowPages(2048, 50000), 4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(QStringList({QStringLiteral("scan-source \"%1\"").arg(adf)}) + c.config);
        start();
        User user;
        if (c.cancelOn > 0)
            user.then(QStringLiteral("scannerProgress"), cancelOnPage(c.cancelOn));
        startTransfer();
        ASSERT_EQ(device->waitForFirstPage(), ScannerResult::Done);
        int sheets = 0;
        while (const std::unique_ptr<ScannedPage> page = device->nextPage()) {
            EXPECT_GT(page->height, 0);
            ++sheets;
        }
        EXPECT_EQ(sheets, c.sheets);
        EXPECT_TRUE(user.done());
        EXPECT_EQ(device->nextPage(), nullptr);
        device->close();
    }
}

// A cancel clicked the moment a page starts waits for the backend's reader to be under way,
// without stopping the event loop, and the user's word wins.
TEST_F(SaneScannerTest, ACancelAtTheStartOfAPageKeepsTheEventLoopRunning) {
    for (const QStringList& mode : {QStringList(), QStringList({"non-blocking true", "select-fd true"})}) {
        SCOPED_TRACE(mode.isEmpty() ? "worker" : "select descriptor");
        configureSane(slowPages(1024, 100000) + mode);
        start();
        // The longest stretch, from the click on, in which the event loop did not run.
        QElapsedTimer since;
        qint64 lastRun = -1;
        qint64 longestStall = 0;
        const auto loopRan = [&] {
            if (lastRun < 0)
                return;
            longestStall = std::max(longestStall, since.elapsed() - lastRun);
            lastRun = since.elapsed();
        };
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, loopRan);
        clock.start(5);
        User user;
        user.then(QStringLiteral("scannerProgress"), [&](QWidget* w) {
            since.start();
            lastRun = 0;
            buttonLabelled(w, QStringLiteral("Annuler"))->click();
            return true;
        });
        startTransfer();
        EXPECT_EQ(device->waitForFirstPage(), ScannerResult::Cancelled);
        ASSERT_GE(lastRun, 0) << "the cancel was never clicked";
        loopRan();
        // The cancel is held back for most of 200 ms after the page starts; the loop must keep
        // running meanwhile.
        EXPECT_LT(longestStall, 150);
        EXPECT_EQ(device->nextPage(), nullptr);
        device->close();
        // The scanner is free again.
        EXPECT_EQ(device->open(), ScannerResult::Done);
        device->close();
    }
}

TEST_F(SaneScannerTest, BackendFaultsEndTheTransfer) {
    struct Case {
        const char* name;
        QStringList config;
        ScannerResult started;
    };
    const Case cases[] = {
        {"I/O error on read", {"read-status-code \"SANE_STATUS_IO_ERROR\""}, ScannerResult::Done},
        {"jam on read", {"read-status-code \"SANE_STATUS_JAMMED\""}, ScannerResult::Done},
        {"three-pass frames", {"three-pass true"}, ScannerResult::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        ASSERT_EQ(device->open(), ScannerResult::Done);
        ASSERT_EQ(device->prepare(), ScannerResult::Done);
        ASSERT_EQ(device->start(&window, false), c.started);
        if (c.started == ScannerResult::Done) {
            EXPECT_EQ(device->waitForFirstPage(), ScannerResult::Interrupted);
        }
        EXPECT_EQ(device->nextPage(), nullptr);
        device->close();
    }
}

TEST_F(ScannerAcquisitionTest, SourceDialogListsTheTestDevicesAndKeepsTheChoice) {
    configureSane();
    start();
    User user;
    QStringList rows;
    user.then(QStringLiteral("scannerSourceDialog"), [&rows](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = list->topLevelItem(i);
            rows << item->text(0) + u'|' + item->text(1) + u'|' + item->text(2);
        }
        list->setCurrentItem(list->topLevelItem(1));
        buttonLabelled(w, QStringLiteral("Sélectionner"))->click();
        return true;
    });
    acquisition->chooseSource();
    EXPECT_TRUE(user.done());
    EXPECT_EQ(rows, QStringList({"Noname|frontend-tester|test:0", "Noname|frontend-tester|test:1"}));
    EXPECT_TRUE(user.messages().isEmpty());

    // The choice stays: the dialog opens on it, and cancelling says so.
    QString current;
    user.then(QStringLiteral("scannerSourceDialog"), [&current](QWidget* w) {
        current = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"))->currentItem()->text(2);
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    });
    acquisition->chooseSource();
    EXPECT_EQ(current, QStringLiteral("test:1"));
    EXPECT_EQ(user.messages(), QStringList({"L'utilisateur a annulé !"}));
    EXPECT_EQ(user.titles(), QStringList({"Glanzer"}));
}

// No scanner: the selection error, in French or in the selected language.
TEST_F(ScannerAcquisitionTest, NoDeviceReportsTheSelectionErrorInTheSelectedLanguage) {
    configureSane({}, QStringLiteral("none"));
    start();
    User user;
    acquisition->chooseSource();
    EXPECT_EQ(user.messages(), QStringList({"Une erreur twain est survenue !"}));

    QTemporaryDir languages;
    QFile file(languages.filePath(QStringLiteral("glanzerlang.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[English]\r\nF127=No scanner answered\r\n");
    file.close();
    LanguageTexts english(file.fileName());
    english.load();
    ScannerAcquisition translated(*device, english, &window, QStringLiteral("Glanzer"));
    translated.chooseSource();
    EXPECT_EQ(user.messages(), QStringList({"Une erreur twain est survenue !", "No scanner answered"}));
}

TEST_F(ScannerAcquisitionTest, ACaptureGivesThePageAndLeavesNoFile) {
    configureSane();
    start();
    // Nothing is made before the first capture.
    EXPECT_EQ(folder(), QString());
    User user;
    user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
    const ScannerCapture capture = acquisition->acquire();
    const QString privateFolder = folder();
    ASSERT_FALSE(privateFolder.isEmpty());
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFileInfo(privateFolder).permissions() & others);
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.messages().isEmpty());
    EXPECT_TRUE(capture.scannerReady);
    ASSERT_TRUE(capture.picture.has_value());
    EXPECT_EQ(firstDifference(capture.picture->convertToFormat(QImage::Format_RGB32), scanimagePage()),
              QString());
    EXPECT_EQ(filesLeft(), QStringList());
}

TEST_F(ScannerAcquisitionTest, AFeederCaptureGivesTheLastSheetKept) {
    struct Case {
        const char* name;
        QStringList config;
        int cancelOn;
    };
    const Case cases[] = {
        {"all ten", {}, 0},
        {"cancel on the fourth", slowPages(2048, 50000), 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        User user;
        user.then(QStringLiteral("scannerSettings"), scanWith(QStringLiteral("source"), adf));
        if (c.cancelOn > 0)
            user.then(QStringLiteral("scannerProgress"), cancelOnPage(c.cancelOn));
        const ScannerCapture capture = acquisition->acquire();
        EXPECT_TRUE(user.done());
        EXPECT_TRUE(user.messages().isEmpty());
        ASSERT_TRUE(capture.picture.has_value());
        EXPECT_EQ(capture.picture->size(), scanimagePage().size());
        EXPECT_EQ(filesLeft(), QStringList());
    }
}

// Every failing road after the scanner opened ends with its message and no picture, and the
// scanner is closed: the next capture opens it again.
TEST_F(ScannerAcquisitionTest, AFailedCaptureIsToldAndGivesNoPicture) {
    struct Case {
        const char* name;
        QStringList config;
        User::Action settings;
        User::Action progress;
        bool folderInTheWay;
        const char* message;
    };
    const auto cancelSettings = [](QWidget* w) {
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    };
    const Case cases[] = {
        {"cancel during the scan", slowPages(1024, 50000), scanWith(QStringLiteral("mode"), "Color"),
         cancelOnPage(1), false, "Acquisition annulée"},
        {"cancel in the settings", {}, cancelSettings, nullptr, false, "Acquisition annulée"},
        {"error mid-page",
         {"read-status-code \"SANE_STATUS_IO_ERROR\""},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         false,
         "Acquisition annulée"},
        // Refused once the settings are chosen: the scanner never started.
        {"three-pass frames",
         {"three-pass true"},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         false,
         "Impossible d'initier le transfert"},
        {"unwritable temporary file",
         {},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         true,
         "Impossible d'enregistrer. disque plein ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        configureSane(c.config);
        start();
        // A folder in the file's place cannot be replaced, even by root. The private folder
        // exists once a capture was tried.
        if (c.folderInTheWay) {
            User before;
            before.click(QStringLiteral("scannerSettings"), QStringLiteral("Annuler"));
            EXPECT_FALSE(acquisition->acquire().picture.has_value());
            ASSERT_TRUE(QDir().mkpath(folder() + QStringLiteral("/Temp.bmp")));
        }
        User user;
        user.then(QStringLiteral("scannerSettings"), c.settings);
        if (c.progress)
            user.then(QStringLiteral("scannerProgress"), c.progress);
        const ScannerCapture capture = acquisition->acquire();
        EXPECT_TRUE(user.done());
        EXPECT_EQ(user.messages(), QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(user.titles(), QStringList({"Glanzer"}));
        EXPECT_TRUE(capture.scannerReady);
        EXPECT_FALSE(capture.picture.has_value());
        if (c.folderInTheWay) {
            EXPECT_TRUE(QDir(folder() + QStringLiteral("/Temp.bmp")).removeRecursively());
        }
        EXPECT_EQ(filesLeft(), QStringList());

        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Annuler"));
        EXPECT_TRUE(acquisition->acquire().scannerReady);
    }
}

TEST_F(ScannerAcquisitionTest, ASlowScanKeepsTheEventLoopRunning) {
    for (const QStringList& mode : {QStringList(), QStringList({"non-blocking true", "select-fd true"})}) {
        configureSane(slowPages(1024, 100000) + mode);
        start();
        User user;
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        int ticks = 0;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
        clock.start(10);
        QElapsedTimer elapsed;
        elapsed.start();
        EXPECT_TRUE(acquisition->acquire().picture.has_value());
        // A loop frozen during the scan would see at most one tick.
        ASSERT_GT(elapsed.elapsed(), 300);
        EXPECT_GE(ticks, 5) << "over " << elapsed.elapsed() << " ms";
    }
}

// The device listed is gone by the time it is opened.
TEST_F(ScannerAcquisitionTest, AScannerThatCannotBeOpenedIsTold) {
    configureSane();
    start();
    User user;
    user.then(QStringLiteral("scannerSourceDialog"), [](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        list->setCurrentItem(new QTreeWidgetItem(list, {"Noname", "frontend-tester", "test:7"}));
        buttonLabelled(w, QStringLiteral("Sélectionner"))->click();
        return true;
    });
    acquisition->chooseSource();
    const ScannerCapture capture = acquisition->acquire();
    EXPECT_EQ(user.messages(), QStringList({"Impossible d'ouvrir la source de donnée"}));
    EXPECT_FALSE(capture.scannerReady);
    EXPECT_FALSE(capture.picture.has_value());
    // Nothing was tried, so no folder was made.
    EXPECT_EQ(folder(), QString());
}

} // namespace
