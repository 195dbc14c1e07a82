/*
 * Tests MainWindow built on createBackends(), each test starting and ending with the settings file
 * removed. They cover first-start defaults, stored values, an unreadable file, layout and menus,
 * tabs, the help page, quitting, and captures. Capture tests swap in ScriptedScreen, a
 * ScreenGrabber that answers each grab at once with a green 8x6 picture and the next report from
 * its list. Counting the capture sequence's captured and failed signals then tells each grab's
 * outcome, and the status line and viewer are checked after it. Fixture helpers find children by
 * name, answer the visible message box, and test whether a named top-level window is showing.
 */
#include "app/main_window.h"
#include "app/settings.h"
#include "capture/capture_sequence.h"
#include "capture/key_combination.h"
#include "edit/editor.h"
#include "lang/language_texts.h"
#include "platform/screen_grabber.h"
#include "viewer/current_capture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QUrl>

#include "tests/support/tools.h"
#include "tests/support/url_sink.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Each test starts from an empty settings file of its own, on the Null backends.
class MainWindowTest : public ::testing::Test {
protected:
    // Removing the file before and after keeps each test from seeing another's settings.
    void SetUp() override { QFile::remove(SettingsStore::defaultFilePath()); }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    static SettingsStore settings() {
        // Each call gives a new store at the "Glanzer" key path, so reads after the window writes
        // see the file as it is then.
        SettingsStore store;
        store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        return store;
    }

    template <typename T> T* child(const MainWindow& window, const char* name) {
        T* found = window.findChild<T*>(QLatin1String(name));
        // A missing child is recorded as a failure naming it, but null is still returned.
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Answers the message box open over `window` with `button`; returns its title and text.
    static QString answerOpenBox(QWidget& window, QMessageBox::StandardButton button) {
        for (QMessageBox* box : window.findChildren<QMessageBox*>()) {
            // Hidden boxes are skipped; the first visible one is answered and its title and text
            // returned joined by '|'.
            if (!box->isVisible())
                continue;
            const QString text = box->windowTitle() + u'|' + box->text();
            box->button(button)->click();
            return text;
        }
        // With no box open an empty string comes back, which then fails the caller's comparison.
        ADD_FAILURE() << "no message box is open";
        return {};
    }

    static QImage red(int width, int height) {
        QImage picture(width, height, QImage::Format_RGB32);
        picture.fill(Qt::red);
        return picture;
    }

    static bool shown(const char* objectName) {
        // Top-level widgets are searched rather than the window's children, so windows opened as
        // separate top levels are found.
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.begin(), windows.end(), [objectName](QWidget* w) {
            return w->isVisible() && w->objectName() == QLatin1String(objectName);
        });
    }
};

TEST_F(MainWindowTest, FirstStartWritesTheDefaultsAndSelectsCtrlShiftR) {
    MainWindow window(createBackends());
    window.load();
    SettingsStore store = settings();
    // Every default is written with its own text on first start.
    for (const auto& d : Settings::defaults()) {
        EXPECT_TRUE(store.contains(d.name)) << d.name.toStdString();
        EXPECT_EQ(store.read(d.name), d.text) << d.name.toStdString();
    }
    EXPECT_FALSE(store.contains(QStringLiteral("TestValue")));
    // With defaults only, the capture combination is Ctrl+Shift+R.
    EXPECT_EQ(window.captureSequence().combination(),
              (KeyCombination{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R}));
    EXPECT_FALSE(window.currentCapture().isPresent());
    // With no language file, the menu lists French alone, checked.
    const QList<QAction*> languages = child<QMenu>(window, "languageMenu")->actions();
    ASSERT_EQ(languages.size(), 1);
    EXPECT_EQ(languages.front()->text(), QStringLiteral("Français"));
    EXPECT_TRUE(languages.front()->isChecked());
}

TEST_F(MainWindowTest, StoredValuesAreKeptAndBadPositionsLeaveNoSelection) {
    SettingsStore store = settings();
    store.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org"));
    store.write(QStringLiteral("MailEnvoiDe"), QString());
    store.write(QStringLiteral("clé1"), QStringLiteral("abc"));
    store.write(QStringLiteral("clé2"), QStringLiteral("1"));
    store.write(QStringLiteral("clé3"), QStringLiteral("26"));
    store.write(QStringLiteral("Langu"), QString());

    MainWindow window(createBackends());
    window.load();
    // With these stored values the combination keeps Alt but selects no key.
    EXPECT_EQ(window.captureSequence().combination(), (KeyCombination{Qt::AltModifier, std::nullopt}));
    // Values that exist, even empty, are never overwritten with their defaults.
    EXPECT_EQ(store.read(QStringLiteral("Langu")), QString());
    EXPECT_EQ(store.read(QStringLiteral("clé1")), QStringLiteral("abc"));
    EXPECT_EQ(store.read(QStringLiteral("MailSMTP")), QStringLiteral("smtp.example.org"));
    // Values nobody reads are not written.
    EXPECT_FALSE(store.contains(QStringLiteral("NomLogiciel")));
}

// A settings file too large to be read whole stays as it is; the defaults apply in memory and
// the user is told why.
TEST_F(MainWindowTest, UnreadableSettingsAreLeftAloneAndTheDefaultsApply) {
    const QString path = SettingsStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // A readable header and section with clé1 and clé3 values, which must not be applied.
    const QByteArray head = "[HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer]\nclé1=2\nclé3=5\n";
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(head), head.size());
        // Padding the file to one byte past defaultReadBound makes it too large for the store to
        // read.
        ASSERT_TRUE(file.resize(SettingsStore::defaultReadBound + 1));
    }
    // The modification time is kept to prove later that the file was never rewritten.
    const QDateTime modified = QFileInfo(path).lastModified();

    MainWindow window(createBackends());
    window.load();
    // The combination is the one built from "1", "2", "17", so the file's clé1=2 and clé3=5 were
    // ignored.
    EXPECT_EQ(window.captureSequence().combination(), Settings::combinationFromStored("1", "2", "17"));
    // The box may appear after load returns, hence the wait of up to 10 s.
    ASSERT_TRUE(QTest::qWaitFor([] { return shown("settingsUnreadable"); }, 10000));
    const auto* box = window.findChild<QMessageBox*>(QStringLiteral("settingsUnreadable"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith(QStringLiteral("Le fichier des réglages n'a pas pu être lu")));
    EXPECT_TRUE(box->text().contains(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Size, header bytes and modification time are all unchanged.
    EXPECT_EQ(file.size(), SettingsStore::defaultReadBound + 1);
    EXPECT_EQ(file.read(head.size()), head);
    EXPECT_EQ(QFileInfo(path).lastModified(), modified);
}

TEST_F(MainWindowTest, LayoutInPixelsAndMenus) {
    MainWindow window(createBackends());
    window.load();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Glanzer"));
    // It opens at its designed size, which is also its least, and may grow.
    EXPECT_EQ(window.size(), QSize(441, 428));
    EXPECT_EQ(window.minimumSize(), QSize(441, 428));
    EXPECT_GT(window.maximumWidth(), 441);
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMinimizeButtonHint);
    // The two tabs show in the same place.
    window.show();
    // Posted layout requests are sent so geometries are settled before they are read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect frame = child<QGroupBox>(window, "captureKindFrame")->geometry();
    child<QTabBar>(window, "tabs")->setCurrentIndex(1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // The viewer pane on tab 1 takes exactly the rectangle of the capture-kind frame on tab 0.
    EXPECT_EQ(child<QWidget>(window, "viewerPane")->geometry(), frame);
    // The kinds are listed top to bottom, each beside its icon.
    int below = 0;
    for (const char* kind :
         {"captureKindScreen", "captureKindWindow", "captureKindRegion", "captureKindScanner"}) {
        const QRect radio = child<QRadioButton>(window, kind)->geometry();
        const QRect icon = child<QLabel>(window, (std::string(kind) + "Icon").c_str())->geometry();
        EXPECT_GT(radio.top(), below) << kind;
        EXPECT_GT(radio.left(), icon.right()) << kind;
        // The icon must span the radio's vertical centre, which puts each icon level with its
        // option.
        EXPECT_TRUE(icon.contains(icon.left(), radio.center().y())) << kind;
        below = std::max(radio.bottom(), icon.bottom());
    }
    // The viewer grows with the window.
    auto* viewport = child<QWidget>(window, "viewerViewport");
    const QSize viewBefore = viewport->size();
    window.resize(741, 628);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Growing the window by 300x200 grows the viewport by exactly that much, so all the extra
    // space goes to the viewer.
    EXPECT_EQ(viewport->size(), viewBefore + QSize(300, 200));
    child<QTabBar>(window, "tabs")->setCurrentIndex(0);
    EXPECT_TRUE(child<QRadioButton>(window, "captureKindScreen")->isChecked());
    EXPECT_EQ(child<QRadioButton>(window, "captureKindScreen")->text(),
              QStringLiteral("Capture d'écran (Tout ce qui est visible à l'écran)"));
    EXPECT_EQ(child<QTabBar>(window, "tabs")->tabText(1), QStringLiteral("Visualisation de la Capture"));

    QStringList fileMenu;
    for (QAction* a : child<QMenu>(window, "fileMenu")->actions())
        fileMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(fileMenu, QStringList({"&Commencer la capture", "&Ouvrir une image…", "-", "&Enregistrer",
                                     "&Imprimer", "C&opier", "Retirer les annotations", "-", "&Quitter"}));
    QStringList bar;
    for (QAction* a : window.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"&Fichier", "&Affichage", "&Options", "&Langue", "&?"}));
    // The copy button follows the print button.
    const QList<QAction*> buttons = child<QToolBar>(window, "toolbar")->actions();
    const qsizetype print = buttons.indexOf(child<QAction>(window, "printButton"));
    ASSERT_GE(print, 0);
    // value() gives null past the end, so a print button in last place fails the comparison.
    EXPECT_EQ(buttons.value(print + 1), child<QAction>(window, "copyButton"));
    EXPECT_EQ(child<QAction>(window, "copyButton")->toolTip(), QStringLiteral("Copier"));
    // Each command's key, acting in this window.
    const std::pair<const char*, QKeySequence> keys[] = {
        {"startCaptureAction", QKeySequence(QStringLiteral("Ctrl+N"))},
        {"saveAction", QKeySequence(QStringLiteral("Ctrl+S"))},
        {"printAction", QKeySequence(QStringLiteral("Ctrl+P"))},
        {"copyAction", QKeySequence(QStringLiteral("Ctrl+C"))},
        {"quitAction", QKeySequence(QStringLiteral("Ctrl+Q"))},
    };
    for (const auto& [name, key] : keys) {
        EXPECT_EQ(child<QAction>(window, name)->shortcut(), key) << name;
        // WindowShortcut: each key acts only while this window is active.
        EXPECT_EQ(child<QAction>(window, name)->shortcutContext(), Qt::WindowShortcut) << name;
    }
}

TEST_F(MainWindowTest, CaptureKindFollowsTheOptions) {
    MainWindow window(createBackends());
    window.load();
    const struct {
        const char* option;
        CaptureKind kind;
    } kinds[] = {{"captureKindWindow", CaptureKind::ActiveWindow},
                 {"captureKindRegion", CaptureKind::Region},
                 {"captureKindScreen", CaptureKind::Screen}};
    // Screen comes last, so switching back to it from another kind is checked too.
    for (const auto& k : kinds) {
        child<QRadioButton>(window, k.option)->setChecked(true);
        EXPECT_EQ(window.captureSequence().kind(), k.kind) << k.option;
    }
}

TEST_F(MainWindowTest, TabsSwitchTheFramesAndTheEraseButton) {
    MainWindow window(createBackends());
    window.load();
    window.show();
    auto* kinds = child<QWidget>(window, "captureKindFrame");
    auto* viewer = child<QWidget>(window, "viewerPane");
    auto* erase = child<QAction>(window, "eraseButton");
    auto* tabs = child<QTabBar>(window, "tabs");
    EXPECT_TRUE(kinds->isVisible());
    EXPECT_FALSE(viewer->isVisible());
    EXPECT_FALSE(erase->isEnabled());

    // A real mouse click on the second tab's centre, to go through the tab bar's own handling.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_FALSE(kinds->isVisible());
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(erase->isEnabled());
    // On the viewer tab every toolbar command stays enabled, even with no capture.
    for (const char* name :
         {"captureButton", "saveButton", "printButton", "mailButton", "helpButton", "quitButton"})
        EXPECT_TRUE(child<QAction>(window, name)->isEnabled()) << name;

    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    EXPECT_TRUE(kinds->isVisible());
    EXPECT_FALSE(erase->isEnabled());
}

TEST_F(MainWindowTest, EraseEmptiesTheViewerAndKeepsTheKind) {
    MainWindow window(createBackends());
    window.load();
    window.currentCapture().set(red(40, 30));
    child<QRadioButton>(window, "captureKindRegion")->setChecked(true);
    window.show();
    auto* tabs = child<QTabBar>(window, "tabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // The viewer picture takes the capture's 40x30 size.
    EXPECT_EQ(child<QWidget>(window, "viewerPicture")->size(), QSize(40, 30));

    child<QAction>(window, "eraseButton")->trigger();
    EXPECT_FALSE(window.currentCapture().isPresent());
    // Erasing empties the viewer but leaves the chosen capture kind checked.
    EXPECT_TRUE(child<QWidget>(window, "viewerPicture")->size().isEmpty());
    EXPECT_TRUE(child<QRadioButton>(window, "captureKindRegion")->isChecked());
}

TEST_F(MainWindowTest, CommandsWithoutACaptureOpenNothing) {
    MainWindow window(createBackends());
    window.load();
    // With no capture, mail, save and print must open neither the mail dialog nor any modal
    // window.
    for (const char* name : {"mailButton", "saveButton", "printButton"})
        child<QAction>(window, name)->trigger();
    EXPECT_FALSE(shown("mailDialog"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// The guide lies beside the program (copied there by the build), in the selected language; the
// French one stands in for a language without its own or naming a file elsewhere.
TEST_F(MainWindowTest, ToolbarAndMenuOpenTheLocalHelpPageOfTheLanguage) {
    struct Case {
        const char* name;
        QByteArray section; // empty: no language file
        QString page;       // opened, beside the program
    };
    // An empty section writes no file; the other cases name an English page, a page that does not
    // exist and a page outside the program folder, and the last two fall back to the French page.
    const Case cases[] = {
        {"no language file", {}, QStringLiteral("aide glanzer.html")},
        {"English", "[English]\nF152=help glanzer.html\n", QStringLiteral("help glanzer.html")},
        {"a page that is not there", "[Other]\nF152=missing.html\n", QStringLiteral("aide glanzer.html")},
        {"a page elsewhere", "[Other]\nF152=../help glanzer.html\n", QStringLiteral("aide glanzer.html")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString languageFile = folder.filePath(QStringLiteral("glanzerlang.ini"));
        if (!c.section.isEmpty()) {
            QFile file(languageFile);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(c.section);
        }
        UrlSink sink;
        // File URLs are sent to the sink's "open" slot, so pages are recorded instead of opened;
        // the handler is removed before the checks so later tests get the default.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &sink, "open");
        MainWindow window(createBackends());
        // The language file is set before load, so load reads it.
        window.texts().setFile(languageFile);
        window.load();
        child<QAction>(window, "helpButton")->trigger();
        child<QAction>(window, "helpAction")->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        const QUrl expected =
            QUrl::fromLocalFile(QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(c.page));
        // The toolbar button and the menu action each open the same page.
        EXPECT_EQ(sink.opened, QList<QUrl>({expected, expected}));
        // The page must really exist beside the executable.
        EXPECT_TRUE(QFileInfo(expected.toLocalFile()).isFile());
    }
}

TEST_F(MainWindowTest, QuitAsksAndCancelKeepsEverything) {
    MainWindow window(createBackends());
    window.load();
    window.show();
    window.currentCapture().set(red(4, 4));
    child<QAction>(window, "quitButton")->trigger();
    // The window stays visible while the question waits; Cancel then keeps both the window and the
    // capture.
    EXPECT_TRUE(window.isVisible()) << "the window waits for the answer";
    EXPECT_EQ(answerOpenBox(window, QMessageBox::Cancel),
              QStringLiteral("Confirmation|Voulez-vous quitter ?"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.currentCapture().isPresent());

    child<QAction>(window, "quitAction")->trigger();
    // A second close while the question is open asks nothing more.
    window.close();
    const QList<QMessageBox*> boxes = window.findChildren<QMessageBox*>();
    EXPECT_EQ(std::count_if(boxes.begin(), boxes.end(), [](QMessageBox* b) { return b->isVisible(); }), 1);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(answerOpenBox(window, QMessageBox::Ok), QStringLiteral("Confirmation|Voulez-vous quitter ?"));
    // Answering Ok hides the window.
    EXPECT_FALSE(window.isVisible());
}

TEST_F(MainWindowTest, QuitClosesTheOtherWindowsInOrder) {
    MainWindow window(createBackends());
    window.load();
    window.show();
    window.currentCapture().set(red(4, 4));
    child<QAction>(window, "optionsAction")->trigger();
    auto* tabs = child<QTabBar>(window, "tabs");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    // Clicking the picture on the viewer tab opens the full-screen view.
    QTest::mouseClick(child<QWidget>(window, "viewerPicture"), Qt::LeftButton);
    child<QAction>(window, "mailButton")->trigger();
    child<QAction>(window, "aboutAction")->trigger();

    const QStringList names = {"optionsDialog", "fullScreenView", "mailDialog", "aboutBox"};
    QStringList closed;
    for (const QString& name : names) {
        QWidget* w = nullptr;
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == name && top->isVisible())
                w = top;
        ASSERT_NE(w, nullptr) << name.toStdString();
        QObject::connect(w, &QObject::destroyed, [&closed, name] { closed << name; });
        // Delete-on-close makes each close delete the window and emit destroyed, which records the
        // order of closing.
        w->setAttribute(Qt::WA_DeleteOnClose);
    }
    window.close();
    EXPECT_EQ(answerOpenBox(window, QMessageBox::Ok), QStringLiteral("Confirmation|Voulez-vous quitter ?"));
    // Deferred deletions are flushed so every destroyed signal has fired before the order is
    // compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, names);
}

} // namespace

namespace {

// A screen that gives, grab after grab, the reports of a script: the picture with each.
class ScriptedScreen : public ScreenGrabber {
public:
    // The reports are used in order, one per grab; at() throws std::out_of_range once there are
    // more grabs than reports.
    explicit ScriptedScreen(std::vector<GrabReport> reports)
        : m_reports(std::move(reports)) {}
    // Calls done before returning, so each capture completes without any event loop turn from the
    // screen.
    void grab(GrabTarget, QObject*, Done done) override {
        Grabbed grabbed;
        grabbed.picture = QImage(8, 6, QImage::Format_RGB32);
        grabbed.picture.fill(Qt::green);
        grabbed.report = m_reports.at(m_next++);
        done(std::move(grabbed));
    }
    void prepareFreeze() override {}
    // Shows nothing and gives back null.
    std::unique_ptr<ShownPicture> show(const QImage&) override { return nullptr; }

private:
    std::vector<GrabReport> m_reports;
    // Index of the report the next grab returns.
    std::size_t m_next = 0;
};

// What a capture said stays in the status line until the next capture starts: a later capture
// that went well leaves it empty.
TEST_F(MainWindowTest, TheStatusLineTellsOnlyTheLastCapture) {
    Backends backends = createBackends();
    backends.screen = std::make_unique<ScriptedScreen>(
        std::vector{GrabReport::WholeScreenInstead, GrabReport::Done, GrabReport::Refused, GrabReport::Done});
    MainWindow window(std::move(backends));
    window.load();
    window.show();
    auto* status = child<QStatusBar>(window, "statusBar");
    int captures = 0;
    int failures = 0;
    QObject::connect(&window.captureSequence(), &CaptureSequence::captured, [&] { ++captures; });
    QObject::connect(&window.captureSequence(), &CaptureSequence::failed, [&] { ++failures; });
    const struct {
        int captures;
        int failures;
        QString status;
    } steps[] = {
        {1, 0, QStringLiteral("Le bureau ne désigne pas la fenêtre active : tout l'écran a été capturé.")},
        {2, 0, QString()},
        {2, 1, QStringLiteral("Le bureau a refusé la capture.")},
        {3, 1, QString()},
    };
    // Step 1's WholeScreenInstead still counts as a capture and leaves its message. Step 2's Done
    // clears it. Step 3's Refused counts as a failure with the refusal text. Step 4's Done clears
    // it again.
    for (const auto& step : steps) {
        window.startCapture();
        ASSERT_TRUE(TestTools::spinUntil(
            [&] { return captures == step.captures && failures == step.failures; }, 10000));
        EXPECT_EQ(status->currentMessage(), step.status) << step.captures << ' ' << step.failures;
    }
}

// A capture the desktop refuses gives back the picture before it with its marks, and a text still
// being typed leaves with the picture.
TEST_F(MainWindowTest, ARefusedCaptureGivesBackThePictureWithItsMarks) {
    Backends backends = createBackends();
    backends.screen = std::make_unique<ScriptedScreen>(std::vector{GrabReport::Refused});
    MainWindow window(std::move(backends));
    window.load();
    window.show();
    window.currentCapture().set(red(80, 60));
    auto* editor = window.findChild<Editor*>();
    ASSERT_NE(editor, nullptr);
    // A mask covering (10,10) to (30,20) is added as the picture's only mark.
    Editor::Marks marked;
    Shape mask;
    mask.kind = Tool::Mask;
    mask.start = QPoint(10, 10);
    mask.end = QPoint(30, 20);
    marked.shapes << mask;
    editor->change(marked);
    int failures = 0;
    QObject::connect(&window.captureSequence(), &CaptureSequence::failed, [&] { ++failures; });

    window.startCapture();
    ASSERT_TRUE(TestTools::spinUntil([&] { return failures == 1 && window.isVisible(); }, 10000));
    ASSERT_TRUE(window.currentCapture().isPresent());
    // The refused capture leaves the earlier 80x60 red picture in place.
    EXPECT_EQ(*window.currentCapture().picture(), red(80, 60));
    EXPECT_EQ(editor->marks(), marked);
    // Point (20,15) lies inside the mask, so the outgoing picture carries the mask's colour there:
    // the marks are drawn into what leaves.
    EXPECT_EQ(window.outgoingPicture().pixelColor(20, 15), marked.shapes[0].style.colour);
}

// The kind and the delay chosen are stored, and a later start (a window, or `--capture`, which
// starts one) takes them; a delay the settings file holds out of range is none, and one typed
// out of range is refused with the field as it was.
TEST_F(MainWindowTest, TheCaptureKindAndDelayAreKeptAcrossStarts) {
    // "fenetre" is read as the active-window kind and 2 as a two-second delay.
    settings().write(Settings::captureKind, QStringLiteral("fenetre"));
    settings().write(Settings::captureDelay, QStringLiteral("2"));
    {
        MainWindow window(createBackends());
        window.load();
        EXPECT_TRUE(child<QRadioButton>(window, "captureKindWindow")->isChecked());
        EXPECT_EQ(window.captureSequence().kind(), CaptureKind::ActiveWindow);
        auto* delay = child<QSpinBox>(window, "captureDelayField");
        EXPECT_EQ(delay->value(), 2);
        EXPECT_EQ(delay->minimum(), 0);
        EXPECT_EQ(delay->maximum(), 60);

        child<QRadioButton>(window, "captureKindRegion")->click();
        // Choosing Region stores "region" at once.
        EXPECT_EQ(settings().read(Settings::captureKind), QStringLiteral("region"));
        window.show();
        delay->setFocus();
        delay->selectAll();
        // Typing "75" leaves "7" because 75 is above the maximum of 60, so the second digit is
        // refused.
        QTest::keyClicks(delay, QStringLiteral("75"));
        EXPECT_EQ(delay->text(), QStringLiteral("7"));
        // Return commits 7, which is stored at once.
        QTest::keyClick(delay, Qt::Key_Return);
        EXPECT_EQ(delay->value(), 7);
        EXPECT_EQ(settings().read(Settings::captureDelay), QStringLiteral("7"));
    }
    {
        MainWindow window(createBackends());
        window.load();
        EXPECT_TRUE(child<QRadioButton>(window, "captureKindRegion")->isChecked());
        EXPECT_EQ(window.captureSequence().kind(), CaptureKind::Region);
        EXPECT_EQ(child<QSpinBox>(window, "captureDelayField")->value(), 7);
    }
    // An unknown kind gives the whole screen, and a stored delay of 75, out of range, gives 0.
    settings().write(Settings::captureKind, QStringLiteral("nowhere"));
    settings().write(Settings::captureDelay, QStringLiteral("75"));
    MainWindow window(createBackends());
    window.load();
    EXPECT_TRUE(child<QRadioButton>(window, "captureKindScreen")->isChecked());
    EXPECT_EQ(child<QSpinBox>(window, "captureDelayField")->value(), 0);
}

// With a delay the window stays and counts down in its status line, then steps aside before the
// picture is taken.
TEST_F(MainWindowTest, ADelayCountsDownInTheStatusLineBeforeTheCapture) {
    Backends backends = createBackends();
    backends.screen = std::make_unique<ScriptedScreen>(std::vector{GrabReport::Done});
    MainWindow window(std::move(backends));
    window.load();
    window.show();
    child<QSpinBox>(window, "captureDelayField")->setValue(2);
    QStringList said;
    // Empty messages are skipped, so only the countdown texts are recorded.
    QObject::connect(child<QStatusBar>(window, "statusBar"), &QStatusBar::messageChanged,
                     [&said](const QString& text) {
                         if (!text.isEmpty())
                             said << text;
                     });
    std::optional<bool> shownAtCapture;
    QObject::connect(&window.captureSequence(), &CaptureSequence::captured,
                     [&] { shownAtCapture = window.isVisible(); });
    window.startCapture();
    // Right after the start the window is still showing, counting down.
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(TestTools::spinUntil([&] { return shownAtCapture.has_value(); }, 20000));
    // One message per second: 2, then 1.
    EXPECT_EQ(said, QStringList({"Capture dans 2 s", "Capture dans 1 s"}));
    // By the time the picture is taken the window has hidden itself.
    EXPECT_FALSE(*shownAtCapture);
    EXPECT_TRUE(window.currentCapture().isPresent());
}

} // namespace
