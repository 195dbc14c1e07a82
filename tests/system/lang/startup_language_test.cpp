// The whole start-up, in-process, on the tests' X server with its window manager: the shipped
// language file found beside the program, real clicks on the menus, real close requests.
#include "app/form1.h"
#include "app/form3.h"
#include "app/settings.h"
#include "tests/widgets/lang/lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString xdotool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    process.waitForFinished(10'000);
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// A real click at the centre of `area`, in `widget`'s coordinates.
void click(QWidget* widget, const QRect& area) {
    const QPoint at = widget->mapToGlobal(area.center());
    xdotool({"mousemove", "--sync", QString::number(at.x()), QString::number(at.y()), "click", "1"});
}

// Windows on the X server titled exactly `title`.
QStringList xWindowsNamed(const QString& title) {
    return xdotool({"search", "--onlyvisible", "--name", u'^' + title + u'$'})
        .split(u'\n', Qt::SkipEmptyParts);
}

// Asks the window manager to close `form`, as its close box does, and answers the prompt.
QString closeRequest(Form1& form, QMessageBox::StandardButton answer, QStringList* xTitles) {
    MessageBoxAnswerer answers({answer}, [xTitles](QMessageBox* box) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
        *xTitles << QString::number(xWindowsNamed(box->windowTitle()).size());
    });
    const QString window = QString::number(form.winId());
    xdotool({"windowactivate", "--sync", window});
    xdotool({"key", "--clearmodifiers", "--window", window, "alt+F4"});
    EXPECT_TRUE(QTest::qWaitFor([&answers] { return !answers.shown.isEmpty(); }, 10'000));
    return answers.shown.value(0);
}

TEST(StartupLanguage, ShippedFileInTheStoredLanguage) {
    SettingsStore reg;
    reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
    reg.write(Settings::langu, QStringLiteral("English"));

    Form1 form;
    form.Form_Load();
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    EXPECT_EQ(QFileInfo(form.languageFile).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath() + QStringLiteral("/glanzerlang.ini"))
                  .canonicalFilePath());
    EXPECT_EQ(mainWindowTexts(form), englishTexts());
    QStringList menus;
    for (const QAction* a : form.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, QStringList({"File", "Options", "Language", "?"}));

    // The options dialog, opened from the menu bar, in English.
    click(form.menuBar(), form.menuBar()->actionGeometry(form.options));
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.Form3 && form.Form3->isActiveWindow(); }, 10'000));
    auto* dialog = qobject_cast<Form3*>(form.Form3.data());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Key combination for a capture:"));
    EXPECT_EQ(dialog->Command2->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(dialog->Command1->text(), QStringLiteral("Ok"));

    QStringList xTitles;
    EXPECT_EQ(closeRequest(form, QMessageBox::Cancel, &xTitles),
              QStringLiteral("Confirm|Do you want to quit?"));
    EXPECT_EQ(xTitles, QStringList({"1"}));
    EXPECT_TRUE(form.isVisible());

    // Another language picked from the menu, while the dialog stays open.
    click(form.menuBar(), form.menuBar()->actionGeometry(form.langue->menuAction()));
    ASSERT_TRUE(QTest::qWaitFor([&form] { return form.langue->isVisible(); }, 10'000));
    ASSERT_EQ(form.langues.size(), 3);
    click(form.langue, form.langue->actionGeometry(form.langues.at(2)));
    EXPECT_TRUE(QTest::qWaitFor([&form] { return form.fich->title() == u"Datei"; }, 10'000));
    EXPECT_EQ(reg.read(Settings::langu), QStringLiteral("Deutsch"));
    EXPECT_TRUE(form.langues.at(2)->isChecked());
    EXPECT_FALSE(form.langues.at(1)->isChecked());

    // The dialog takes it when the user comes back to it.
    ASSERT_FALSE(form.Form3.isNull());
    click(dialog, dialog->Frame2->geometry());
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return dialog->Command2->text() == u"Abbrechen"; }, 10'000));
    EXPECT_EQ(dialog->Label1->text(), QStringLiteral("Tastenkombination für die Aufnahme:"));
    click(dialog, dialog->Command2->geometry());
    EXPECT_TRUE(QTest::qWaitFor([&form] { return form.Form3.isNull(); }, 10'000));

    EXPECT_EQ(closeRequest(form, QMessageBox::Ok, &xTitles),
              QStringLiteral("Bestätigung|Möchten Sie das Programm beenden?"));
    EXPECT_EQ(xTitles, QStringList({"1", "1"}));
    EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.isVisible(); }, 10'000));
}

} // namespace
