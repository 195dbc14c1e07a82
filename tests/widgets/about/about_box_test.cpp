/*
 * Drives the About box and its system-information button through real widgets. It checks text,
 * fonts, layout, pixels, link clicks and closing, and that the main window keeps one modeless box.
 * Widgets are found by object name through part, which throws when a name is absent, so a renamed
 * widget fails loudly. MessageBoxWatch records and dismisses message boxes as an application-wide
 * event filter, and StartRecordingDesktop wraps the system desktop to log program starts.
 * SysInfoTest rebuilds PATH, a tools folder and the settings file for each case, then reads back a
 * log written by the scripts that ran.
 */
#include "about/about_box.h"
#include "about/link_label.h"
#include "app/main_window.h"
#include "platform/backend_factories.h"
#include "platform/desktop.h"
#include "platform/settings_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "tests/support/url_sink.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace glanzer;

namespace {

// What the About box asks the desktop goes through Qt, where the tests catch it.
const std::unique_ptr<Desktop> desktop = makeSystemDesktop();

// A part of a window, found by its object name.
template <typename T> T& part(const QWidget& window, const char* name) {
    // findChild searches every descendant, not only direct children, so widgets inside nested
    // layouts or frames are still found.
    T* found = window.findChild<T*>(QLatin1String(name));
    if (found == nullptr)
        throw std::runtime_error(std::string("no part named ") + name);
    return *found;
}

// Records every message box that shows and answers it with its OK button.
class MessageBoxWatch : public QObject {
public:
    // Filtering at application level sees events of every object, so boxes created deep inside the
    // code under test are caught too.
    MessageBoxWatch() { qApp->installEventFilter(this); }
    // Removing the filter here ties it to the watch's scope, so a watch made inside a loop
    // iteration stops recording when that iteration ends.
    ~MessageBoxWatch() override { qApp->removeEventFilter(this); }
    // One entry per box shown; a box with no icon ends in "|0", since QMessageBox::NoIcon is 0.
    QStringList shown; // "title|text|icon"

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* box = qobject_cast<QMessageBox*>(watched);
        if (box != nullptr && event->type() == QEvent::Show) {
            shown << box->windowTitle() + u'|' + box->text() + u'|' + QString::number(box->icon());
            // The click is deferred by a zero timer so it runs inside the box's own event loop
            // once showing has finished. Passing box as the context drops the call if the box is
            // already gone.
            QTimer::singleShot(0, box, [box] {
                QAbstractButton* ok = box->button(QMessageBox::Ok);
                // A box without an OK button is rejected instead, so no box is left waiting for an
                // answer.
                ok != nullptr ? ok->click() : box->reject();
            });
        }
        // Returning false lets every event, Show included, reach its target unchanged.
        return false;
    }
};

// Every test runs under the same application name and starts and ends without a settings file, so
// no stored value leaks between tests.
class AboutTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::setApplicationName(QStringLiteral("Glanzer"));
        QFile::remove(SettingsStore::defaultFilePath());
    }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }
};

TEST_F(AboutTest, ShowsNameVersionDescriptionAndLinks) {
    AboutBox about(QStringLiteral("Glanzer"), *desktop);
    const auto& title = part<QLabel>(about, "titleLabel");
    const auto& webSite = part<LinkLabel>(about, "webSiteLink");
    const auto& mail = part<LinkLabel>(about, "mailLink");
    const auto& ok = part<QPushButton>(about, "okButton");
    const auto& systemInfo = part<QPushButton>(about, "systemInfoButton");
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Glanzer"));
    EXPECT_EQ(title.text(), QStringLiteral("Glanzer"));
    EXPECT_EQ(title.font().pointSize(), 24);
    EXPECT_TRUE(title.font().bold());
    // The expected text is joined to "Version " at compile time from the build's project version
    // macro.
    EXPECT_EQ(part<QLabel>(about, "versionLabel").text(), QStringLiteral("Version " GLANZER_PROJECT_VERSION));
    EXPECT_EQ(part<QLabel>(about, "descriptionLabel").text(),
              QStringLiteral("Capture d'écran, impression et envoi par mail"));
    EXPECT_EQ(webSite.text(), QStringLiteral("Site Web : https://www.glanzer.example"));
    // The two spaces after the colon are part of the expected text.
    EXPECT_EQ(mail.text(), QStringLiteral("E-Mail :  contact@glanzer.example"));
    // The casts give the braced list a single element type, so both links go through the same
    // QLabel checks.
    for (const QLabel* link : {static_cast<const QLabel*>(&webSite), static_cast<const QLabel*>(&mail)}) {
        EXPECT_TRUE(link->font().bold());
        EXPECT_TRUE(link->font().underline());
        EXPECT_EQ(link->palette().color(QPalette::WindowText), QColor(Qt::blue));
        EXPECT_EQ(link->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(systemInfo.text(), QStringLiteral("&Infos système..."));
    EXPECT_TRUE(ok.isDefault());
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(about.windowFlags() & Qt::WindowMaximizeButtonHint);

    // Sizes and positions settle only once the box is shown, so the geometric and pixel checks
    // come after show().
    about.show();
    // Equal minimum and maximum sizes mean the box cannot be resized.
    EXPECT_EQ(about.minimumSize(), about.maximumSize());
    // The system-information button sits under OK; the etched rule lies between the links and
    // the buttons.
    EXPECT_GT(systemInfo.y(), ok.y());
    const auto& shadow = part<QFrame>(about, "ruleShadowLine");
    const auto& light = part<QFrame>(about, "ruleLightLine");
    // The two lines may sit in nested parents, so both are mapped into the box's coordinates
    // before they are compared.
    const QPoint grey = shadow.mapTo(&about, QPoint(0, 0));
    const QPoint white = light.mapTo(&about, QPoint(0, 0));
    EXPECT_EQ(grey.y(), white.y());
    EXPECT_EQ(shadow.height(), 1);
    EXPECT_EQ(light.height(), 2);
    EXPECT_GT(grey.y(), mail.geometry().bottom());
    EXPECT_LT(grey.y(), ok.y());
    // Drawn over the white line, so the top pixel is grey and the one below white.
    const QImage image = about.grab().toImage();
    const int x = about.width() / 2;
    EXPECT_EQ(QColor(image.pixel(x, grey.y())), QColor(Qt::gray));
    EXPECT_EQ(QColor(image.pixel(x, grey.y() + 1)), QColor(Qt::white));
}

TEST_F(AboutTest, TitleIsTheProductNameItIsGiven) {
    AboutBox about(QStringLiteral("Produit"), *desktop);
    EXPECT_EQ(part<QLabel>(about, "titleLabel").text(), QStringLiteral("Produit"));
    EXPECT_EQ(about.windowTitle(), QStringLiteral("Glanzer"));
}

TEST_F(AboutTest, LinksAskTheDesktopToOpenTheMakersAddresses) {
    UrlSink sink;
    // Each handler reroutes QDesktopServices::openUrl for its scheme to the sink's open slot, so
    // nothing really opens.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &sink, "open");
    AboutBox about(QStringLiteral("Glanzer"), *desktop);
    about.show();
    auto& webSite = part<LinkLabel>(about, "webSiteLink");
    auto& mail = part<LinkLabel>(about, "mailLink");
    QTest::mouseClick(&webSite, Qt::LeftButton);
    QTest::mouseClick(&mail, Qt::LeftButton);
    // Neither another button nor a release outside the label is a click.
    QTest::mouseClick(&webSite, Qt::RightButton);
    // A press inside the label followed by a release at (-5, -5), outside it, must not count as a
    // click.
    QTest::mousePress(&mail, Qt::LeftButton);
    QTest::mouseRelease(&mail, Qt::LeftButton, {}, QPoint(-5, -5));
    // The handlers are removed before checking, so later tests open URLs through the desktop
    // again.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    // Exactly the two left clicks reach the sink, in click order; the mail link gives a mailto:
    // URL.
    EXPECT_EQ(sink.opened, QList<QUrl>({QUrl(QStringLiteral("https://www.glanzer.example")),
                                        QUrl(QStringLiteral("mailto:contact@glanzer.example"))}));
}

TEST_F(AboutTest, OkEnterAndEscapeCloseIt) {
    enum class Way { Click, Enter, Escape };
    for (Way way : {Way::Click, Way::Enter, Way::Escape}) {
        QPointer<AboutBox> about = new AboutBox(QStringLiteral("Glanzer"), *desktop);
        // With this attribute, closing schedules deletion, which is how the QPointer can tell that
        // the box closed.
        about->setAttribute(Qt::WA_DeleteOnClose);
        about->show();
        if (way == Way::Click)
            QTest::mouseClick(&part<QPushButton>(*about, "okButton"), Qt::LeftButton);
        else
            QTest::keyClick(&part<QLabel>(*about, "titleLabel"),
                            way == Way::Enter ? Qt::Key_Return : Qt::Key_Escape);
        // deleteLater only posts a DeferredDelete event; delivering posted ones here deletes a
        // closed box at once.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(about.isNull()) << static_cast<int>(way);
        // Deleting a null pointer does nothing, so this only removes a box that failed to close
        // and keeps it out of the next way.
        delete about;
    }
}

TEST_F(AboutTest, MainWindowShowsOneModelessAboutBox) {
    MainWindow window(createBackends());
    window.load();
    window.show();
    const auto openBox = [&window] { return window.findChild<AboutBox*>(QStringLiteral("aboutBox")); };
    part<QAction>(window, "aboutAction").trigger();
    QPointer<QWidget> first = openBox();
    ASSERT_FALSE(first.isNull());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(first->isModal());
    // No widget is modal, so the main window stays usable while the box is open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(part<QLabel>(*first, "titleLabel").text(), QStringLiteral("Glanzer"));
    EXPECT_FALSE(part<QLabel>(*first, "iconLabel").pixmap().isNull());

    // A second request must bring back the same box instead of opening another.
    window.openAbout();
    EXPECT_EQ(openBox(), first);
    int open = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        open += w->isVisible() && w->objectName() == u"aboutBox";
    EXPECT_EQ(open, 1);

    QTest::mouseClick(&part<QPushButton>(*first, "okButton"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    // Once the box is deleted, the window no longer holds it as a child.
    EXPECT_EQ(openBox(), nullptr);
    // After the close, a new request opens a fresh box.
    window.openAbout();
    ASSERT_NE(openBox(), nullptr);
    EXPECT_TRUE(openBox()->isVisible());
    // Closed so the box does not outlive the test.
    openBox()->close();
}

// The system's desktop, with a note of every program it was asked to start and whether it did.
class StartRecordingDesktop : public Desktop {
public:
    struct Start {
        QString program;
        bool started;
    };
    // Opening URLs is passed straight to the system desktop and is not recorded.
    bool openUrl(const QUrl& url) override { return desktop->openUrl(url); }
    // Every call is recorded, a failed start included, so the test can tell "tried and failed"
    // from "never tried".
    bool startProgram(const QString& program, const QStringList& arguments) override {
        const bool started = desktop->startProgram(program, arguments);
        starts.push_back({program, started});
        return started;
    }
    std::vector<Start> starts;
};

// "&Infos système..." with the two values of the settings store and the programs on PATH set
// by each case. Every program is a small script that notes its own name in a log.
class SysInfoTest : public AboutTest {
protected:
    // PATH becomes only the temporary "path" folder, so the only programs found by name are the
    // scripts each case writes there.
    void SetUp() override {
        AboutTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("path"));
        QDir(m_dir.path()).mkpath(QStringLiteral("tools"));
        // The saved PATH is put back in TearDown before the base fixture's own cleanup.
        m_savedPath = qgetenv("PATH");
        qputenv("PATH", dir("path").toUtf8());
    }
    void TearDown() override {
        qputenv("PATH", m_savedPath);
        AboutTest::TearDown();
    }

    QString dir(const char* sub) const { return m_dir.path() + u'/' + QLatin1String(sub); }
    // The log sits in the temporary root, outside the two folders emptied before each case, and is
    // removed on its own.
    QString log() const { return m_dir.path() + QStringLiteral("/started.log"); }

    // A script that appends `name` to the log; executable unless told otherwise.
    void writeProgram(const QString& path, const QString& name, bool executable = true) const {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // %1 is the name logged and %2 the log path, in single quotes so a path with spaces still
        // works. Each run appends one line.
        file.write(QStringLiteral("#!/bin/sh\necho %1 >> '%2'\n").arg(name, log()).toUtf8());
        file.close();
        // Only the owner gets access; without ExeOwner the system cannot start the script.
        QFile::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        if (executable)
            p |= QFileDevice::ExeOwner;
        file.setPermissions(p);
    }

    // The settings file as raw bytes, so a value can hold what the store's writer never writes.
    static void writeStore(const QByteArray& program, const QByteArray& folder) {
        QByteArray text;
        // A null array leaves its whole section out, while an empty one writes the key with no
        // value, so none and "" reach the code as absent and as empty.
        if (!program.isNull())
            text += "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools\\MSINFO]\nPATH=" + program + "\n";
        if (!folder.isNull())
            text +=
                "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Shared Tools Location]\nMSINFO=" + folder + "\n";
        // The settings folder may not exist yet after SetUp removed the file.
        QDir().mkpath(QFileInfo(SettingsStore::defaultFilePath()).absolutePath());
        QFile file(SettingsStore::defaultFilePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QStringList started() const {
        QFile file(log());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the part after the last newline, so a log of "prog\n" reads as
        // {"prog"}.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir m_dir;
    QByteArray m_savedPath;
};

TEST_F(SysInfoTest, StartsWhatTheStoreOrPathNamesElseSaysItIsUnavailable) {
    const QByteArray program = (dir("prog")).toUtf8();
    const QByteArray tools = dir("tools").toUtf8();
    const QByteArray missing = dir("nowhere/info").toUtf8();
    // 1025 slashes; the case table expects this value to be treated as absent, so hardinfo on PATH
    // is started instead.
    const QByteArray tooLong = QByteArray(1025, '/');
    const QByteArray none; // value absent

    struct Case {
        const char* what;
        QByteArray programValue;
        QByteArray folderValue;
        QStringList onPath;        // executable scripts in the PATH folder
        QStringList onPathNotExec; // scripts there without the execute bit
        int toolsProgram;          // 0: none in the folder, 1: executable, 2: not executable
        QString expectedStart;     // empty: the message
    };
    const Case cases[] = {
        {"nothing anywhere", none, none, {}, {}, 0, {}},
        {"only a non-executable hardinfo on PATH", none, none, {}, {"hardinfo"}, 0, {}},
        {"first value names a program", program, none, {"hardinfo"}, {}, 0, "prog"},
        {"first value stored with its NUL", program + QByteArray(1, '\0'), none, {}, {}, 0, "prog"},
        {"first value names a missing program: the folder is not tried",
         missing,
         tools,
         {"hardinfo"},
         {},
         1,
         {}},
        {"first value empty", "", none, {"hardinfo"}, {}, 0, {}},
        {"folder without MSINFO32.EXE", none, tools, {}, {}, 0, {}},
        {"folder with MSINFO32.EXE", none, tools, {"hardinfo"}, {}, 1, "MSINFO32.EXE"},
        {"MSINFO32.EXE that cannot start", none, tools, {"hardinfo"}, {}, 2, {}},
        {"folder without MSINFO32.EXE, a desktop program on PATH",
         none,
         tools,
         {"kinfocenter"},
         {},
         0,
         "kinfocenter"},
        {"desktop programs in their order",
         none,
         none,
         {"gnome-system-monitor", "kinfocenter"},
         {},
         0,
         "kinfocenter"},
        {"a first value too long to read counts as missing", tooLong, none, {"hardinfo"}, {}, 0, "hardinfo"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both folders are emptied so scripts from an earlier case cannot be found.
        for (const char* sub : {"path", "tools"}) {
            QDir d(dir(sub));
            for (const QString& f : d.entryList(QDir::Files))
                d.remove(f);
        }
        QFile::remove(log());
        // prog lives in the temporary root, outside the folders emptied above, so it is removed
        // separately.
        QFile::remove(dir("prog"));
        writeStore(c.programValue, c.folderValue);
        // startsWith also matches the value stored with its NUL, so both cases naming prog get the
        // script.
        if (c.programValue.startsWith(program))
            writeProgram(dir("prog"), QStringLiteral("prog"));
        for (const QString& name : c.onPath)
            writeProgram(dir("path") + u'/' + name, name);
        for (const QString& name : c.onPathNotExec)
            writeProgram(dir("path") + u'/' + name, name, false);
        if (c.toolsProgram != 0)
            writeProgram(dir("tools") + QStringLiteral("/MSINFO32.EXE"), QStringLiteral("MSINFO32.EXE"),
                         c.toolsProgram == 1);

        // A fresh watch per case, so shown holds only this case's boxes.
        MessageBoxWatch watch;
        StartRecordingDesktop recorder;
        AboutBox about(QStringLiteral("Glanzer"), recorder);
        about.show();
        QTest::mouseClick(&part<QPushButton>(about, "systemInfoButton"), Qt::LeftButton);

        // At most one program is tried: the one chosen, whether it starts or not.
        ASSERT_LE(recorder.starts.size(), 1u);
        const bool didStart = !recorder.starts.empty() && recorder.starts.front().started;
        if (c.expectedStart.isEmpty()) {
            EXPECT_FALSE(didStart) << recorder.starts.front().program.toStdString();
            // Exactly one box: title, text and icon 0, that is, no icon.
            EXPECT_EQ(watch.shown,
                      QStringList({QStringLiteral(
                          "Glanzer|Les informations système ne sont pas disponibles actuellement|0")}));
        } else {
            ASSERT_TRUE(didStart);
            // Matching '/' plus the name checks the whole file name, e.g.
            // ".../tools/MSINFO32.EXE".
            EXPECT_TRUE(recorder.starts.front().program.endsWith(u'/' + c.expectedStart));
            EXPECT_TRUE(watch.shown.isEmpty()) << watch.shown.join(u'\n').toStdString();
            // The program that was started is the one that ran.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !started().isEmpty(); }, 10000));
            // A single line shows that only the chosen program ran.
            EXPECT_EQ(started(), QStringList({c.expectedStart}));
        }
    }
}

} // namespace
