// Every window, dialog and message box of the program in the language chosen, read from its
// widgets on the tests' X server: Qt's own dialogs included, the scanner's through SANE's test
// backend, and the system's error reasons.
#include "app/main_window.h"
#include "app/settings.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "mail/mail_dialog.h"
#include "tests/widgets/capture/scanner_test_support.h"
#include "tests/widgets/lang/lang_test_support.h"
#include "viewer/current_capture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>

using namespace glanzer;

namespace {

// Words a French text is made of and an English one is not: those of the program's French texts
// and of Qt's French dialogs, less the words both languages share.
const QSet<QString>& frenchWords() {
    static const QSet<QString> words = [] {
        const QSet<QString> shared = {
            "options",  "source",  "mode",    "capture", "captures",  "confirmation", "acquisition",
            "mail",     "smtp",    "web",     "site",    "active",    "visible",      "page",
            "type",     "version", "glanzer", "twain",   "images",    "bitmap",       "compuserve",
            "png",      "jpg",     "bmp",     "gif",     "ppp",       "impression",   "port",
            "starttls", "login",   "plain",   "image",   "local",     "ehlo",         "tls",
            "ssl",      "sha",     "256",     "xdg",     "desktop",   "portal",       "bus",
            "message",  "scanner", "100",     "jpeg",    "rectangle", "ellipse",      "annotations"};
        QSet<QString> found = {"regarder", "dossier",     "fichier", "fichiers", "imprimante", "ouvrir",
                               "annuler",  "enregistrer", "taille",  "nouveau",  "oui",        "non"};
        for (const Lang::KeyText& k : Lang::keyTable())
            for (const QString& word :
                 k.french.toString().toLower().split(QRegularExpression(QStringLiteral("\\W+"))))
                if (word.size() >= 3 && !shared.contains(word))
                    found << word;
        return found;
    }();
    return words;
}

// The French words of `text`, and its French letters; empty for a text that is not French.
QStringList frenchIn(const QString& text) {
    QStringList found;
    for (const QString& word : text.toLower().split(QRegularExpression(QStringLiteral("\\W+"))))
        if (frenchWords().contains(word))
            found << word;
    static const QRegularExpression accents(QStringLiteral("[éèêëàâçîïôûùœ]"),
                                            QRegularExpression::CaseInsensitiveOption);
    if (text.contains(accents))
        found << QStringLiteral("(accents)");
    return found;
}

// The texts a user reads in `window`: its title, captions, labels, tabs, list headers, the
// entries of its fixed lists, menus and tooltips. What the user typed or the file system holds
// (text fields, file lists, the folders a file dialog looks in) is not the program's.
QStringList shownTexts(const QWidget& window) {
    QStringList texts = {window.windowTitle()};
    const auto add = [&texts](const QString& text) {
        if (!text.trimmed().isEmpty())
            texts << text;
    };
    const std::function<void(const QMenu&)> addMenu = [&](const QMenu& menu) {
        add(menu.title());
        // Each language is named in its own tongue, whatever the language chosen.
        if (menu.objectName() == u"languageMenu")
            return;
        for (const QAction* action : menu.actions()) {
            add(action->text());
            if (action->menu() != nullptr)
                addMenu(*action->menu());
        }
    };
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        if (!w->isVisibleTo(&window))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(w))
            add(QString(label->text()).remove(QRegularExpression(QStringLiteral("<[^>]*>"))));
        else if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            add(button->text() + u' ' + button->toolTip());
        else if (const auto* box = qobject_cast<const QGroupBox*>(w))
            add(box->title());
        else if (const auto* tabs = qobject_cast<const QTabBar*>(w))
            for (int i = 0; i < tabs->count(); ++i)
                add(tabs->tabText(i));
        else if (const auto* header = qobject_cast<const QHeaderView*>(w))
            for (int i = 0; header->model() != nullptr && i < header->count(); ++i)
                add(header->model()->headerData(i, header->orientation()).toString());
        else if (const auto* list = qobject_cast<const QComboBox*>(w);
                 list != nullptr && !list->isEditable() && list->objectName() != u"lookInCombo")
            for (int i = 0; i < list->count(); ++i)
                add(list->itemText(i));
        else if (const auto* bar = qobject_cast<const QMenuBar*>(w))
            for (const QAction* action : bar->actions())
                action->menu() != nullptr ? addMenu(*action->menu()) : add(action->text());
        else if (const auto* tools = qobject_cast<const QToolBar*>(w))
            for (const QAction* action : tools->actions())
                add(action->toolTip());
    }
    return texts;
}

// What a user does in one window before the next one shows.
struct Step {
    QString window;
    std::function<void(QWidget*)> act;
};

// One window to read: what opens it, what is done on the way in the windows that come first, and
// the window read (by its object name), which is closed once read unless it is the main window.
struct ShownWindow {
    const char* name;
    std::function<void(MainWindow&)> open;
    std::vector<Step> before = {};
};

QWidget* shownWindow(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// Opens `row` and returns its texts. Modal windows are read from the event loop they run.
QStringList textsOf(MainWindow& window, const ShownWindow& row) {
    std::deque<Step> steps(row.before.begin(), row.before.end());
    QStringList texts;
    bool read = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (!steps.empty()) {
            if (QWidget* w = shownWindow(steps.front().window);
                w != nullptr && QTest::qWaitForWindowExposed(w, 0)) {
                const Step step = steps.front();
                steps.pop_front();
                step.act(w);
            }
            return;
        }
        if (read) {
            // A message that follows the window read (a cancel told) is answered too.
            if (auto* next = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                next->reject();
            return;
        }
        QWidget* w = shownWindow(QLatin1String(row.name));
        if (w == nullptr || !QTest::qWaitForWindowExposed(w, 0))
            return;
        read = true;
        texts = shownTexts(*w);
        if (w == &window)
            return;
        if (auto* dialog = qobject_cast<QDialog*>(w))
            dialog->reject();
        else
            w->close();
    });
    poll.start(20);
    row.open(window);
    const bool ok = QTest::qWaitFor([&read] { return read; }, 15'000);
    // What was on the screen instead, to make a failure readable.
    QStringList shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            shown << w->objectName() + (qobject_cast<QMessageBox*>(w)
                                            ? u' ' + qobject_cast<QMessageBox*>(w)->text()
                                            : QString());
    EXPECT_TRUE(ok) << row.name << ", steps left: " << steps.size()
                    << ", shown: " << shown.join(QStringLiteral(", ")).toStdString();
    return texts;
}

QImage picture() {
    QImage image(320, 200, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return image;
}

// A save into a folder that does not exist.
const Step saveIntoNoFolder{
    QStringLiteral("saveDialog"), [](QWidget* w) {
        // Typed, as the user does: the dialog takes the path as it is.
        child<QLineEdit>(*w, "fileNameEdit").setText(QStringLiteral("/nonexistent-glanzer-folder/x.bmp"));
        static_cast<QDialog*>(w)->accept();
    }};

// A send from the send dialog that the program refuses: a capture name that cannot name a file
// (with a server set), or no SMTP server set. The click waits for the events: the refusal is a
// modal box.
Step refusedSend(const char* captureName, bool serverSet) {
    return {QStringLiteral("mailDialog"), [captureName, serverSet](QWidget* w) {
                // The dialog stays open from row to row: each row sets the settings it needs.
                MailSettings settings;
                if (serverSet) {
                    settings.smtpServer = QStringLiteral("127.0.0.1");
                    settings.senderAddress = QStringLiteral("moi@example.org");
                }
                static_cast<MailDialog*>(w)->setSettings(settings);
                child<QLineEdit>(*w, "captureNameField").setText(QLatin1String(captureName));
                child<QLineEdit>(*w, "recipientsField").setText(QStringLiteral("a@example.org"));
                QTimer::singleShot(0, &child<QPushButton>(*w, "sendButton"), &QAbstractButton::click);
            }};
}

void openMailDialog(MainWindow& w) {
    w.currentCapture().set(picture());
    w.openMailDialog();
}

// The windows of the program. A window added to the program gets a line here.
const std::vector<ShownWindow> programWindows = {
    {"mainWindow", [](MainWindow&) {}},
    {"optionsDialog", [](MainWindow& w) { w.openOptions(); }},
    {"aboutBox", [](MainWindow& w) { w.openAbout(); }},
    {"sendError", openMailDialog, {refusedSend("a/b", true)}},
    {"mailSettingsMissing", openMailDialog, {refusedSend("ecran", false)}},
    {"mailDialog", openMailDialog},
    {"saveDialog",
     [](MainWindow& w) {
         w.currentCapture().set(picture());
         w.saveCapture();
     }},
    {"saveFailure",
     [](MainWindow& w) {
         w.currentCapture().set(picture());
         w.saveCapture();
     },
     {saveIntoNoFolder}},
    {"printDialog",
     [](MainWindow& w) {
         w.currentCapture().set(picture());
         w.printCapture();
     }},
    {"exitConfirmation", [](MainWindow& w) { w.close(); }},
};

const auto scan = [](MainWindow& w) {
    // The cancel that ended the row before is told once its window was read; that message is
    // answered here, so it is not taken for this row's.
    while (QWidget* told = shownWindow(QStringLiteral("scannerMessage")))
        told->close();
    child<QRadioButton>(w, "captureKindScanner").setChecked(true);
    w.startCapture();
};

// The scanner's dialogs and messages, through SANE's test backend.
const std::vector<ShownWindow> scannerWindows = {
    {"scannerSourceDialog", [](MainWindow& w) { child<QRadioButton>(w, "captureKindScanner").click(); }},
    {"scannerSettings", scan},
    {"scannerProgress",
     scan,
     {{QStringLiteral("scannerSettings"), [](QWidget* w) { static_cast<QDialog*>(w)->accept(); }}}},
    {"scannerMessage",
     scan,
     {{QStringLiteral("scannerSettings"), [](QWidget* w) { static_cast<QDialog*>(w)->reject(); }}}},
};

class WindowTexts : public LangTest {
protected:
    void SetUp() override {
        LangTest::SetUp();
        Backends backends = createBackends();
        backends.scannerWorker = ScannerTest::worker();
        window = std::make_unique<MainWindow>(std::move(backends));
        window->texts().setFile(shippedLanguageFile());
        window->load();
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Picks a language from the menu, as the user does.
    void pick(int language) {
        child<QAction>(*window, qPrintable(QStringLiteral("languageAction_%1").arg(language))).trigger();
    }

    // In French every window holds French, so the check sees it; in English none does.
    void checkLanguages(const std::vector<ShownWindow>& rows) {
        for (const ShownWindow& row : rows) {
            pick(0);
            QStringList french;
            for (const QString& text : textsOf(*window, row))
                french << frenchIn(text);
            EXPECT_FALSE(french.isEmpty()) << row.name;

            pick(1);
            QStringList left;
            for (const QString& text : textsOf(*window, row))
                if (const QStringList words = frenchIn(text); !words.isEmpty())
                    left << text + QStringLiteral(" [") + words.join(u' ') + u']';
            EXPECT_EQ(left, QStringList()) << row.name;
        }
    }

    std::unique_ptr<MainWindow> window;
};

class ScannerWindowTexts : public WindowTexts {
protected:
    void SetUp() override {
        // A page that does not end while its windows are read (a byte every fifth of a
        // second): the progress dialog goes when its page ends, and a desktop slow to show it
        // would otherwise see it go unread. Every row ends with a cancel.
        ScannerTest::configureSane(ScannerTest::slowPages(1, 200000));
        WindowTexts::SetUp();
    }
};

TEST_F(WindowTexts, EnglishShowsNoFrenchInAnyWindow) {
    checkLanguages(programWindows);
}

TEST_F(ScannerWindowTexts, EnglishShowsNoFrenchInTheScannerWindows) {
    checkLanguages(scannerWindows);
}

// French chosen: Qt's save dialog speaks French too, read from its widgets.
TEST_F(WindowTexts, FrenchSaveDialogHasFrenchLabelsAndButtons) {
    pick(0);
    window->currentCapture().set(picture());
    QStringList shown;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(shownWindow(QStringLiteral("saveDialog")));
        if (dialog == nullptr || !shown.isEmpty())
            return;
        for (const char* label : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            shown << child<QLabel>(*dialog, label).text();
        for (QAbstractButton* button : child<QDialogButtonBox>(*dialog, "buttonBox").buttons())
            shown << button->text();
        dialog->reject();
    });
    poll.start(20);
    window->saveCapture();
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.size() == 5; }, 15'000)) << shown.size();
    EXPECT_EQ(shown, QStringList({"Voir dans :", "&Nom de fichier :", "Fichiers de type :", "Enregistrer",
                                  "Annuler"}));
}

// The system's reason for a failure comes in the chosen language, where the C library has it: a
// French locale made for the test, and the reason as another program reads it under that locale.
TEST_F(WindowTexts, FrenchSaveFailureGivesTheSystemReasonInFrench) {
    QTemporaryDir locales;
    QProcess make;
    make.start(QStringLiteral("localedef"), {"-i", "fr_FR", "-f", "UTF-8", locales.filePath("fr_FR.UTF-8")});
    ASSERT_TRUE(make.waitForFinished(60'000));
    ASSERT_EQ(make.exitCode(), 0) << make.readAllStandardError().toStdString();
    qputenv("LOCPATH", locales.path().toUtf8());
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {"-c", "import errno, locale, os; locale.setlocale(locale.LC_ALL, 'fr_FR.UTF-8'); "
                        "print(os.strerror(errno.ENOENT))"});
    ASSERT_TRUE(reader.waitForFinished(30'000));
    const QString reason = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    ASSERT_FALSE(reason.isEmpty());
    ASSERT_NE(reason, QStringLiteral("No such file or directory"));

    pick(0);
    const QStringList texts = textsOf(*window, {"saveFailure",
                                                [](MainWindow& w) {
                                                    w.currentCapture().set(picture());
                                                    w.saveCapture();
                                                },
                                                {saveIntoNoFolder}});
    qunsetenv("LOCPATH");
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&reason](const QString& text) {
        return text.endsWith(QStringLiteral("/nonexistent-glanzer-folder/x.bmp\n\n") + reason);
    })) << texts.join(u'|').toStdString();
}

// Every entry of the key lists shows whole in every shipped language, at the screen's DPI.
TEST_F(WindowTexts, KeyListsShowEveryEntryWholeInEveryLanguage) {
    // Qt meets the desktop's DPI by scaling its 96 logical dots per inch.
    if (const int asked = qEnvironmentVariableIntValue("GLANZER_EXPECTED_DPI"); asked > 0) {
        ASSERT_DOUBLE_EQ(window->devicePixelRatioF() * window->logicalDpiX(), asked);
    }
    for (int language = 0; language < 3; ++language) {
        pick(language);
        window->openOptions();
        auto* dialog = window->findChild<QDialog*>(QStringLiteral("optionsDialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
        EXPECT_EQ(keyRowFaults(*dialog), QStringList())
            << language << " at " << dialog->devicePixelRatioF() * dialog->logicalDpiX() << " DPI";
        dialog->close();
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return window->findChild<QDialog*>(QStringLiteral("optionsDialog")) == nullptr; }));
    }
}

} // namespace
