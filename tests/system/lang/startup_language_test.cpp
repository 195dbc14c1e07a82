// The whole start-up, in-process, on the tests' X server with its window manager: the shipped
// language file found beside the program, real clicks on the menus, real close requests.
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "tests/support/tools.h"
#include "tests/widgets/lang/lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

using TestTools::xdotool;

// A real click at the centre of `area`, in `widget`'s coordinates.
void click(const QWidget& widget, const QRect& area) {
    const QPoint at = widget.mapToGlobal(area.center());
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Windows on the X server titled exactly `title`.
QStringList xWindowsNamed(const QString& title) {
    return xdotool({"search", "--onlyvisible", "--name", u'^' + title + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Asks the window manager to close `window`, as its close box does, and answers the prompt.
QString closeRequest(MainWindow& window, QMessageBox::StandardButton answer, QStringList* xTitles) {
    MessageBoxAnswerer answers({answer}, [xTitles](QMessageBox* box) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        *xTitles << QString::number(xWindowsNamed(box->windowTitle()).size());
    });
    // Alt+F4 is the window manager's own binding: it sees only real key events (XTEST), and closes
    // the window it has focused, so the key goes once our window has the focus.
    xdotool({"windowactivate", "--sync", QString::number(window.winId())});
    EXPECT_TRUE(QTest::qWaitFor([&window] { return window.isActiveWindow(); }, 10'000));
    xdotool({"key", "--clearmodifiers", "alt+F4"});
    EXPECT_TRUE(QTest::qWaitFor([&answers] { return !answers.shown().isEmpty(); }, 10'000));
    return answers.shown().value(0);
}

TEST(StartupLanguage, ShippedFileInTheStoredLanguage) {
    SettingsStore store;
    store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
    store.write(Settings::langu, QStringLiteral("English"));

    MainWindow window(createBackends());
    window.load();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(QFileInfo(window.texts().file()).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/glanzerlang.ini"))
                  .canonicalFilePath());
    EXPECT_EQ(mainWindowTexts(window), englishTexts());
    QStringList menus;
    for (const QAction* a : window.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"&File", "&View", "&Options", "&Language", "&?"}));

    // The options dialog, opened from the menu bar, in English.
    click(*window.menuBar(), window.menuBar()->actionGeometry(&child<QAction>(window, "optionsAction")));
    QPointer<OptionsDialog> dialog;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            dialog = window.findChild<OptionsDialog*>(QStringLiteral("optionsDialog"));
            return dialog && dialog->isActiveWindow();
        },
        10'000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(child<QLabel>(*dialog, "keyLabel").text(), QStringLiteral("Key combination for a capture:"));
    EXPECT_EQ(child<QPushButton>(*dialog, "cancelButton").text(), QStringLiteral("Cancel"));
    EXPECT_EQ(child<QPushButton>(*dialog, "okButton").text(), QStringLiteral("Ok"));

    QStringList xTitles;
    EXPECT_EQ(closeRequest(window, QMessageBox::Cancel, &xTitles),
              QStringLiteral("Confirm|Do you want to quit?"));
    EXPECT_EQ(xTitles, QStringList({"1"}));
    EXPECT_TRUE(window.isVisible());

    // Another language picked from the menu, while the dialog stays open.
    auto& languageMenu = child<QMenu>(window, "languageMenu");
    click(*window.menuBar(), window.menuBar()->actionGeometry(languageMenu.menuAction()));
    ASSERT_TRUE(QTest::qWaitFor([&languageMenu] { return languageMenu.isVisible(); }, 10'000));
    ASSERT_EQ(languageMenu.actions().size(), 3);
    auto& german = child<QAction>(window, "languageAction_2");
    click(languageMenu, languageMenu.actionGeometry(&german));
    const auto& fileMenu = child<QMenu>(window, "fileMenu");
    EXPECT_TRUE(QTest::qWaitFor([&fileMenu] { return fileMenu.title() == u"&Datei"; }, 10'000));
    EXPECT_EQ(store.read(Settings::langu), QStringLiteral("Deutsch"));
    EXPECT_TRUE(german.isChecked());
    EXPECT_FALSE(child<QAction>(window, "languageAction_1").isChecked());

    // The dialog takes it when the user comes back to it.
    ASSERT_FALSE(dialog.isNull());
    const auto& cancel = child<QPushButton>(*dialog, "cancelButton");
    click(*dialog, child<QGroupBox>(*dialog, "mailFrame").geometry());
    EXPECT_TRUE(QTest::qWaitFor([&cancel] { return cancel.text() == u"Abbrechen"; }, 10'000));
    EXPECT_EQ(child<QLabel>(*dialog, "keyLabel").text(),
              QStringLiteral("Tastenkombination für die Aufnahme:"));
    click(*dialog, cancel.geometry());
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 10'000));

    EXPECT_EQ(closeRequest(window, QMessageBox::Ok, &xTitles),
              QStringLiteral("Bestätigung|Möchten Sie das Programm beenden?"));
    EXPECT_EQ(xTitles, QStringList({"1", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&window] { return !window.isVisible(); }, 10'000));
}

} // namespace
