#include "app/form1.h"
#include "platform/scanner.h"
#include "viewer/picture_box.h"

#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sane/sane.h>

#include <dlfcn.h>

#include <deque>
#include <functional>
#include <memory>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// SANE's test backend leaks its picture buffer when a scan ends early, and sane_exit
// unloads it, so the leak checker could not tell whose memory that was. Kept loaded, it
// is named and tests/lsan.supp passes over it.
const bool testBackendPinned = [] {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&sane_init), &info) == 0)
        return false;
    const QString backend =
        QFileInfo(QString::fromLocal8Bit(info.dli_fname)).path() + QStringLiteral("/sane/libsane-test.so.1");
    return dlopen(backend.toLocal8Bit().constData(), RTLD_NOW | RTLD_NODELETE) != nullptr;
}();

// A private SANE configuration: the fixture's test backend with some lines of the test
// backend's own configuration added (later lines win). SANE reads SANE_CONFIG_DIR once per
// process, so every configuration is written into the same folder; each sane_init then
// reads the files afresh.
class SaneConfig {
public:
    explicit SaneConfig(const QStringList& extra = {}, const QString& fixture = QStringLiteral("test")) {
        static QTemporaryDir dir;
        qputenv("SANE_CONFIG_DIR", dir.path().toUtf8());
        const QString from = TestEnv::fixturesDir() + QStringLiteral("/scanner/") + fixture;
        for (const char* name : {"dll.conf", "test.conf"}) {
            QFile::remove(dir.filePath(QLatin1String(name)));
            QFile::copy(from + u'/' + QLatin1String(name), dir.filePath(QLatin1String(name)));
        }
        QFile conf(dir.filePath(QStringLiteral("test.conf")));
        if (conf.open(QIODevice::Append))
            conf.write(extra.join(u'\n').toUtf8() + '\n');
    }
};

QPushButton* buttonLabelled(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

QWidget* shownWindow(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == objectName)
            return w;
    return nullptr;
}

// Plays the user: acts on each dialog of the script as it shows, in order, and answers
// every message box with OK, keeping its text.
class User : public QObject {
public:
    // An action returns true once its dialog is dealt with.
    using Action = std::function<bool(QWidget*)>;

    User() {
        connect(&m_timer, &QTimer::timeout, this, &User::look);
        m_timer.start(5);
    }

    User& then(const QString& dialog, Action action) {
        m_steps.push_back({dialog, std::move(action)});
        return *this;
    }

    // Clicks the button labelled `text` of the dialog.
    User& click(const QString& dialog, const QString& text) {
        return then(dialog, [text](QWidget* w) {
            QPushButton* b = buttonLabelled(w, text);
            if (b == nullptr)
                return false;
            b->click();
            return true;
        });
    }

    QStringList messages;
    QStringList titles;
    bool done() const { return m_steps.empty(); }

private:
    void look() {
        if (QWidget* box = shownWindow(QStringLiteral("scannerMessage"))) {
            auto* message = qobject_cast<QMessageBox*>(box);
            messages << message->text();
            titles << message->windowTitle();
            message->button(QMessageBox::Ok)->click();
            return;
        }
        if (m_steps.empty())
            return;
        if (QWidget* w = shownWindow(m_steps.front().dialog); w && m_steps.front().action(w))
            m_steps.pop_front();
    }

    struct Step {
        QString dialog;
        Action action;
    };
    std::deque<Step> m_steps;
    QTimer m_timer;
};

// Sets a choice of the device's settings dialog, then starts the scan.
User::Action scanWith(const QString& setting, const QString& value) {
    return [setting, value](QWidget* w) {
        auto* combo = w->findChild<QComboBox*>(setting);
        if (combo == nullptr || combo->findText(value) < 0)
            return false;
        combo->setCurrentText(value);
        buttonLabelled(w, QStringLiteral("Numériser"))->click();
        return true;
    };
}

// Clicks Cancel on the progress dialog once it shows page `page`.
User::Action cancelOnPage(int page) {
    return [page](QWidget* w) {
        const QString label = w->findChild<QLabel*>(QStringLiteral("page"))->text();
        if (!label.contains(QStringLiteral("page %1…").arg(page)))
            return false;
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    };
}

// Decodes an image file with ImageMagick, independent of the program.
QImage decoded(const QByteArray& bytes, const QString& format) {
    QProcess convert;
    convert.start(QStringLiteral("convert"), {format + QStringLiteral(":-"), QStringLiteral("png:-")});
    convert.write(bytes);
    convert.closeWriteChannel();
    convert.waitForFinished(30000);
    return QImage::fromData(convert.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

// The page scanimage gets from the test backend configured now.
QImage scanimagePage() {
    QProcess scan;
    scan.start(QStringLiteral("scanimage"),
               {QStringLiteral("-d"), QStringLiteral("test:0"), QStringLiteral("--format=pnm")});
    scan.waitForFinished(60000);
    return decoded(scan.readAllStandardOutput(), QStringLiteral("pnm"));
}

// Where two pictures of the same size first differ, to make a failure readable.
QString firstDifference(const QImage& a, const QImage& b) {
    for (int y = 0; y < std::min(a.height(), b.height()); ++y)
        for (int x = 0; x < std::min(a.width(), b.width()); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("(%1,%2): %3 against %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.pixel(x, y), 8, 16)
                    .arg(b.pixel(x, y), 8, 16);
    return {};
}

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(testBackendPinned);
        QFile::remove(RegistryAccess::defaultFilePath());
    }

    void TearDown() override {
        if (form)
            QFile::remove(form->scannerTempFile());
        form.reset();
        EXPECT_EQ(Scanner::Image::liveCount(), 0);
        QFile::remove(RegistryAccess::defaultFilePath());
    }

    // The program started with the SANE configuration now in force.
    Form1& start() {
        form = std::make_unique<Form1>();
        form->Form_Load();
        form->Option4->setChecked(true);
        return *form;
    }

    // What the capture tick does with the scanner option, up to the file it loads.
    bool acquire(bool showInterface = true) {
        return form->OpenScanner() && form->AcquireToFile(showInterface);
    }

    bool tempFileExists() const { return QFile::exists(form->scannerTempFile()); }

    // A whole scanner capture, as the toolbar starts it: the command, then the delay's
    // ticks until the delay timer stops.
    void captureFromScanner() {
        form->show();
        form->capture();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !form->Timer1->isActive(); }, 60000));
    }

    std::unique_ptr<Form1> form;
};

TEST_F(ScannerTest, SourceDialogListsTheTestDevicesAndKeepsTheChoice) {
    SaneConfig config;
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
    form->Option4->click();
    EXPECT_TRUE(user.done());
    EXPECT_EQ(rows, QStringList({"Noname|frontend-tester|test:0", "Noname|frontend-tester|test:1"}));
    EXPECT_TRUE(user.messages.isEmpty());

    // The choice stays: the dialog opens on it, and cancelling says so and keeps the option.
    QString current;
    user.then(QStringLiteral("scannerSourceDialog"), [&current](QWidget* w) {
        current = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"))->currentItem()->text(2);
        buttonLabelled(w, QStringLiteral("Annuler"))->click();
        return true;
    });
    form->Option4->click();
    EXPECT_EQ(current, QStringLiteral("test:1"));
    EXPECT_EQ(user.messages, QStringList({"L'utilisateur a annulé !"}));
    EXPECT_EQ(user.titles, QStringList({"Glanzer"}));
    EXPECT_TRUE(form->Option4->isChecked());
}

TEST_F(ScannerTest, NoDeviceReportsTheSelectionError) {
    SaneConfig config({}, QStringLiteral("none"));
    start();
    User user;
    form->Option4_Click();
    EXPECT_EQ(user.messages, QStringList({"Une erreur twain est survenue !"}));
}

// Each format the backend sends becomes the same picture scanimage writes, in a 24-bit BMP.
TEST_F(ScannerTest, OnePageMatchesScanimageInEveryFormat) {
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaneConfig config(c.config);
        start();
        User user;
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        ASSERT_TRUE(acquire()) << user.messages.join(u'/').toStdString();
        EXPECT_TRUE(user.messages.isEmpty()) << user.messages.join(u'/').toStdString();
        EXPECT_EQ(form->presencecapture, QStringLiteral("1"));

        QFile bmp(form->scannerTempFile());
        ASSERT_TRUE(bmp.open(QIODevice::ReadOnly));
        const QByteArray bytes = bmp.readAll();
        ASSERT_GT(bytes.size(), 54);
        EXPECT_EQ(bytes.left(2), QByteArray("BM"));
        EXPECT_EQ(bytes[28], 24);
        const QImage scanned = decoded(bytes, QStringLiteral("bmp"));
        const QImage expected = scanimagePage();
        ASSERT_FALSE(expected.isNull());
        EXPECT_EQ(scanned.size(), expected.size());
        EXPECT_TRUE(scanned == expected) << firstDifference(scanned, expected).toStdString();
        bmp.remove();
    }
}

TEST_F(ScannerTest, FeederPagesComeOneAfterTheOtherAndAreAllReleased) {
    SaneConfig config(
        {"read-limit true", "read-limit-size 4096", "read-delay true", "read-delay-duration 10000"});
    start();
    User user;
    user.then(QStringLiteral("scannerSettings"),
              scanWith(QStringLiteral("source"), "Automatic Document Feeder"));
    const int madeBefore = Scanner::Image::madeCount();
    ASSERT_TRUE(acquire());
    // The test backend's feeder holds ten sheets.
    EXPECT_EQ(Scanner::Image::madeCount() - madeBefore, 10);
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_EQ(QImage(form->scannerTempFile()).size(), scanimagePage().size());
    EXPECT_EQ(Scanner::Image::liveCount(), 0);
}

TEST_F(ScannerTest, CancelOnTheFourthSheetKeepsTheThird) {
    SaneConfig config(
        {"read-limit true", "read-limit-size 2048", "read-delay true", "read-delay-duration 50000"});
    start();
    User user;
    user.then(QStringLiteral("scannerSettings"),
              scanWith(QStringLiteral("source"), "Automatic Document Feeder"))
        .then(QStringLiteral("scannerProgress"), cancelOnPage(4));
    const int madeBefore = Scanner::Image::madeCount();
    ASSERT_TRUE(acquire());
    EXPECT_TRUE(user.done());
    // Three sheets delivered and the fourth, cut short, thrown away.
    EXPECT_EQ(Scanner::Image::madeCount() - madeBefore, 4);
    EXPECT_TRUE(user.messages.isEmpty());
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_FALSE(QImage(form->scannerTempFile()).isNull());
    EXPECT_EQ(Scanner::Image::liveCount(), 0);
}

TEST_F(ScannerTest, CancelDuringTheScanOrInTheSettingsLeavesNothing) {
    SaneConfig config(
        {"read-limit true", "read-limit-size 1024", "read-delay true", "read-delay-duration 50000"});
    for (const bool inSettings : {false, true}) {
        SCOPED_TRACE(inSettings ? "settings" : "scan");
        start();
        User user;
        if (inSettings)
            user.click(QStringLiteral("scannerSettings"), QStringLiteral("Annuler"));
        else
            user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"))
                .then(QStringLiteral("scannerProgress"), cancelOnPage(1));
        EXPECT_TRUE(form->OpenScanner());
        EXPECT_FALSE(form->AcquireToFile(true));
        EXPECT_EQ(user.messages, QStringList({"Acquisition annulée"}));
        EXPECT_EQ(form->presencecapture, QStringLiteral("0"));
        EXPECT_FALSE(tempFileExists());
        EXPECT_EQ(Scanner::Image::liveCount(), 0);
        // The source was closed: the next capture opens it again.
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Annuler"));
        EXPECT_TRUE(form->OpenScanner());
        EXPECT_FALSE(form->AcquireToFile(true));
    }
}

TEST_F(ScannerTest, ASlowScanKeepsTheEventLoopRunning) {
    for (const QStringList& mode : {QStringList(), QStringList({"non-blocking true", "select-fd true"})}) {
        SaneConfig config(QStringList({"read-limit true", "read-limit-size 1024", "read-delay true",
                                       "read-delay-duration 100000"}) +
                          mode);
        start();
        User user;
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        int ticks = 0;
        QTimer clock;
        QObject::connect(&clock, &QTimer::timeout, [&ticks] { ++ticks; });
        clock.start(10);
        QElapsedTimer elapsed;
        elapsed.start();
        ASSERT_TRUE(acquire());
        // A loop frozen during the scan would see at most one tick.
        ASSERT_GT(elapsed.elapsed(), 300);
        EXPECT_GE(ticks, 5) << "over " << elapsed.elapsed() << " ms";
        EXPECT_TRUE(tempFileExists());
        QFile::remove(form->scannerTempFile());
    }
}

TEST_F(ScannerTest, AnUnwritableTemporaryFileIsReported) {
    SaneConfig config;
    start();
    // A folder in the file's place cannot be replaced, even by root.
    ASSERT_TRUE(QDir().mkpath(form->scannerTempFile()));
    User user;
    user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
    EXPECT_TRUE(acquire());
    EXPECT_EQ(user.messages, QStringList({"Impossible d'enregistrer. disque plein ?"}));
    EXPECT_EQ(user.titles, QStringList({"Glanzer"}));
    // The flag says a page came; the tick's load then fails and puts it back to "0".
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_TRUE(QFileInfo(form->scannerTempFile()).isDir());
    EXPECT_TRUE(QDir(form->scannerTempFile()).removeRecursively());
    EXPECT_EQ(QDir(QFileInfo(form->scannerTempFile()).path()).entryList(QDir::Files), QStringList());
}

TEST_F(ScannerTest, ADeviceGoneBeforeOpeningIsReported) {
    SaneConfig config;
    start();
    User user;
    // The list showed a device that is gone by the time it is opened.
    user.then(QStringLiteral("scannerSourceDialog"), [](QWidget* w) {
        auto* list = w->findChild<QTreeWidget*>(QStringLiteral("deviceList"));
        list->setCurrentItem(new QTreeWidgetItem(list, {"Noname", "frontend-tester", "test:7"}));
        buttonLabelled(w, QStringLiteral("Sélectionner"))->click();
        return true;
    });
    form->Option4_Click();
    EXPECT_FALSE(form->OpenScanner());
    EXPECT_EQ(user.messages, QStringList({"Impossible d'ouvrir la source de donnée"}));
    EXPECT_EQ(form->presencecapture, QStringLiteral("0"));
    EXPECT_FALSE(tempFileExists());
}

// A backend failing in the middle of a page, or sending frames we cannot assemble.
TEST_F(ScannerTest, BackendFaultsEndTheAcquisitionCleanly) {
    struct Case {
        const char* name;
        QStringList config;
        bool showInterface;
        const char* message;
    };
    const Case cases[] = {
        {"I/O error on read", {"read-status-code \"SANE_STATUS_IO_ERROR\""}, true, "Acquisition annulée"},
        {"jam on read, no settings dialog",
         {"read-status-code \"SANE_STATUS_JAMMED\""},
         false,
         "Acquisition annulée"},
        {"three-pass frames", {"three-pass true"}, true, "Acquisition annulée"},
        {"three-pass frames, no settings dialog",
         {"three-pass true"},
         false,
         "Impossible d'initier le transfert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaneConfig config(c.config);
        start();
        User user;
        user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
        ASSERT_TRUE(form->OpenScanner());
        EXPECT_FALSE(form->AcquireToFile(c.showInterface));
        EXPECT_EQ(user.messages, QStringList({QString::fromUtf8(c.message)}));
        EXPECT_EQ(form->presencecapture, QStringLiteral("0"));
        EXPECT_FALSE(tempFileExists());
        EXPECT_EQ(Scanner::Image::liveCount(), 0);
    }
}

} // namespace

namespace {

TEST_F(ScannerTest, TheCaptureTickShowsThePageAndDeletesTheFile) {
    SaneConfig config;
    start();
    User user;
    user.click(QStringLiteral("scannerSettings"), QStringLiteral("Numériser"));
    captureFromScanner();
    EXPECT_TRUE(user.done());
    EXPECT_TRUE(user.messages.isEmpty());
    const QImage shown = form->Picture1->picture().convertToFormat(QImage::Format_RGB32);
    const QImage expected = scanimagePage();
    EXPECT_EQ(shown.size(), expected.size());
    EXPECT_EQ(firstDifference(shown, expected), QString());
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(tempFileExists());
    EXPECT_FALSE(
        QFileInfo(form->scannerTempFile()).absolutePath().startsWith(QCoreApplication::applicationDirPath()));
}

TEST_F(ScannerTest, TheCaptureTickShowsTheLastSheetOfTheFeeder) {
    SaneConfig config;
    start();
    User user;
    user.then(QStringLiteral("scannerSettings"),
              scanWith(QStringLiteral("source"), "Automatic Document Feeder"));
    const int madeBefore = Scanner::Image::madeCount();
    captureFromScanner();
    EXPECT_EQ(Scanner::Image::madeCount() - madeBefore, 10);
    EXPECT_EQ(Scanner::Image::liveCount(), 0);
    EXPECT_EQ(form->Picture1->picture().size(), scanimagePage().size());
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_FALSE(tempFileExists());
}

// Every failing road ends with its message, an empty viewer, the flag at "0" and no file.
TEST_F(ScannerTest, AFailedScannerCaptureLeavesTheViewerEmpty) {
    struct Case {
        const char* name;
        QStringList config;
        User::Action settings;
        User::Action progress;
        bool folderInTheWay;
        const char* message;
    };
    const QStringList slow = {"read-limit true", "read-limit-size 1024", "read-delay true",
                              "read-delay-duration 50000"};
    const Case cases[] = {
        {"cancel during the scan", slow, scanWith(QStringLiteral("mode"), "Color"), cancelOnPage(1), false,
         "Acquisition annulée"},
        {"cancel in the settings",
         {},
         [](QWidget* w) {
             buttonLabelled(w, QStringLiteral("Annuler"))->click();
             return true;
         },
         nullptr,
         false,
         "Acquisition annulée"},
        {"error mid-page",
         {"read-status-code \"SANE_STATUS_IO_ERROR\""},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         false,
         "Acquisition annulée"},
        {"unwritable temporary file",
         {},
         scanWith(QStringLiteral("mode"), "Color"),
         nullptr,
         true,
         "Impossible d'enregistrer. disque plein ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaneConfig config(c.config);
        start();
        if (c.folderInTheWay) {
            ASSERT_TRUE(QDir().mkpath(form->scannerTempFile()));
        }
        form->Picture1->setPicture(QImage(10, 10, QImage::Format_RGB32));
        User user;
        user.then(QStringLiteral("scannerSettings"), c.settings);
        if (c.progress)
            user.then(QStringLiteral("scannerProgress"), c.progress);
        captureFromScanner();
        EXPECT_EQ(user.messages, QStringList({QString::fromUtf8(c.message)}));
        EXPECT_TRUE(form->Picture1->picture().isNull());
        EXPECT_EQ(form->presencecapture, QStringLiteral("0"));
        EXPECT_TRUE(form->isVisible());
        if (c.folderInTheWay) {
            EXPECT_TRUE(QDir(form->scannerTempFile()).removeRecursively());
        }
        EXPECT_FALSE(QFileInfo::exists(form->scannerTempFile()));
        EXPECT_EQ(Scanner::Image::liveCount(), 0);
    }
}

TEST_F(ScannerTest, ASourceThatCannotBeOpenedKeepsTheFlag) {
    SaneConfig config({}, QStringLiteral("none"));
    start();
    form->presencecapture = QStringLiteral("1");
    User user;
    captureFromScanner();
    EXPECT_EQ(user.messages, QStringList({"Impossible d'ouvrir la source de donnée"}));
    EXPECT_TRUE(form->Picture1->picture().isNull());
    EXPECT_EQ(form->presencecapture, QStringLiteral("1"));
    EXPECT_TRUE(form->isVisible());
}

} // namespace
