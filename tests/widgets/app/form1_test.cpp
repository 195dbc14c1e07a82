/*
 * Checks the main form's first load, its settings defaults, its fixed layout, tab switching and
 * the toolbar actions for erase, mail, help and quit. Each test builds a Form1, calls Form_Load,
 * then acts through its public widgets and handler methods such as TB1_ButtonClick and TS1_Click.
 * The fixture deletes the settings file around every test and reads it through a SettingsStore
 * pointed at the product's key path. Message boxes are answered by a zero-delay timer armed before
 * the call that opens them.
 */
#include "app/form1.h"
#include "app/settings.h"
#include "viewer/picture_box.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>
#include <QMessageBox>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTimer>
#include <QUrl>

#include "tests/support/url_sink.h"

#include <gtest/gtest.h>

namespace {

// Each test starts from an empty settings file of its own.
class Form1Test : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(SettingsStore::defaultFilePath()); }
    void TearDown() override { QFile::remove(SettingsStore::defaultFilePath()); }

    // A store pointed at the same key path as the form, so the test reads and writes what
    // Form_Load sees.
    static SettingsStore settings() {
        SettingsStore reg;
        reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        return reg;
    }

    // Answers the next message box with `button` once it shows; returns its text by pointer.
    static void answerNextMessageBox(QMessageBox::StandardButton button, QString* text) {
        // The box blocks in its own event loop, so the timer must be armed before the call that
        // opens it; it fires inside that loop, where the box is the active modal widget.
        QTimer::singleShot(0, [button, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A failing assertion here ends only the lambda and leaves the text unchanged.
            ASSERT_NE(box, nullptr);
            *text = box->windowTitle() + u'|' + box->text();
            box->button(button)->click();
        });
    }
};

TEST_F(Form1Test, FirstStartWritesTheTenDefaultsAndSelectsCtrlShiftR) {
    Form1 form;
    form.Form_Load();
    SettingsStore reg = settings();
    // Each default must exist after the first load and hold exactly its default text.
    for (const auto& d : Settings::defaults(QStringLiteral("Glanzer"))) {
        EXPECT_TRUE(reg.contains(d.name)) << d.name.toStdString();
        EXPECT_EQ(reg.read(d.name), d.text) << d.name.toStdString();
    }
    EXPECT_FALSE(reg.contains(QStringLiteral("TestValue"), 0));
    EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("CTRL"));
    EXPECT_EQ(form.Combo2->currentText(), QStringLiteral("SHIFT"));
    EXPECT_EQ(form.Combo3->currentText(), QStringLiteral("R"));
    EXPECT_EQ(form.replogiciel, QStringLiteral("Glanzer"));
    EXPECT_EQ(form.presencecapture, QStringLiteral("0"));
    // Only one language entry is offered, and it is checked.
    EXPECT_EQ(form.langues.size(), 1);
    EXPECT_EQ(form.langues.front()->text(), QStringLiteral("Français"));
    EXPECT_TRUE(form.langues.front()->isChecked());
}

TEST_F(Form1Test, StoredValuesAreKeptAndBadPositionsLeaveNoSelection) {
    SettingsStore reg = settings();
    reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org"));
    reg.write(QStringLiteral("MailEnvoiDe"), QString());
    // "abc" is not a position, so Combo1 has no selection; "1" selects ALT in Combo2; "26" is past
    // Combo3's last entry, so Combo3 is left empty.
    reg.write(QStringLiteral("clé1"), QStringLiteral("abc"));
    reg.write(QStringLiteral("clé2"), QStringLiteral("1"));
    reg.write(QStringLiteral("clé3"), QStringLiteral("26"));
    reg.write(QStringLiteral("Langu"), QString());

    Form1 form;
    form.Form_Load();
    EXPECT_EQ(form.smtpServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(form.senderAddress, QString());
    EXPECT_EQ(form.Combo1->currentIndex(), -1);
    EXPECT_EQ(form.Combo2->currentText(), QStringLiteral("ALT"));
    EXPECT_EQ(form.Combo3->currentIndex(), -1);
    EXPECT_EQ(form.Combo3->currentText(), QString());
    // Values that exist, even empty, are never overwritten with their defaults.
    EXPECT_EQ(reg.read(QStringLiteral("Langu")), QString());
    EXPECT_EQ(reg.read(QStringLiteral("clé1")), QStringLiteral("abc"));
    // A value that was missing is written with its default, while those above stay as stored.
    EXPECT_EQ(reg.read(QStringLiteral("NomLogiciel")), QStringLiteral("Glanzer"));
}

TEST_F(Form1Test, LayoutFollowsTheDesign) {
    Form1 form;
    form.Form_Load();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Glanzer"));
    // Only the width is fixed by the design; the height comes from the layout.
    EXPECT_EQ(form.width(), 441);
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(form.Frame1->geometry(), QRect(16, 80, 417, 297));
    // Both frames occupy the same place; the tabs show one at a time.
    EXPECT_EQ(form.Frame3->geometry(), form.Frame1->geometry());
    EXPECT_EQ(form.Option1->geometry(), QRect(64, 40, 329, 25));
    EXPECT_EQ(form.Option4->geometry(), QRect(64, 208, 329, 17));
    EXPECT_EQ(form.Picture2->geometry(), QRect(8, 24, 385, 249));
    EXPECT_EQ(form.VScroll1->geometry(), QRect(392, 24, 17, 249));
    EXPECT_EQ(form.HScroll1->geometry(), QRect(8, 272, 385, 17));
    EXPECT_TRUE(form.Option1->isChecked());
    EXPECT_EQ(form.Option1->text(), QStringLiteral("Capture d'écran (Tout ce qui est visible à l'écran)"));
    EXPECT_EQ(form.TS1->count(), 2);
    EXPECT_EQ(form.TS1->tabText(1), QStringLiteral("Visualisation de la Capture"));

    // Index n-1 describes toolbar button n; nullptr marks a separator, so buttons 1, 4 and 8 are
    // separators.
    const char* keys[10] = {nullptr, "capture", "erase", nullptr, "enregistre",
                            "imp",   "mail",    nullptr, "help",  "quit"};
    const char* tips[10] = {nullptr,
                            "Commencer la capture",
                            "Effacer la Capture",
                            nullptr,
                            "Enregistrer la capture",
                            "Imprimer la capture",
                            "Envoyer la capture par mail",
                            nullptr,
                            "Aide",
                            "Quitter"};
    for (int n = 1; n <= 10; ++n) {
        QAction* b = form.button(n);
        ASSERT_NE(b, nullptr);
        if (keys[n - 1] == nullptr) {
            EXPECT_TRUE(b->isSeparator()) << n;
        } else {
            EXPECT_EQ(b->data().toString(), QLatin1String(keys[n - 1])) << n;
            EXPECT_EQ(b->toolTip(), QString::fromUtf8(tips[n - 1])) << n;
            EXPECT_FALSE(b->icon().isNull()) << n;
        }
    }

    QStringList fileMenu;
    for (QAction* a : form.fich->actions())
        fileMenu << (a->isSeparator() ? QStringLiteral("-") : a->text());
    EXPECT_EQ(fileMenu,
              QStringList({"Commencer la capture", "-", "Enregistrer", "Imprimer", "-", "Quitter"}));
    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->text();
    EXPECT_EQ(bar, QStringList({"Fichier", "Options", "Langue", "?"}));
}

TEST_F(Form1Test, TabsSwitchTheFramesAndTheEraseButton) {
    Form1 form;
    form.Form_Load();
    form.show();
    EXPECT_TRUE(form.Frame1->isVisible());
    EXPECT_FALSE(form.Frame3->isVisible());
    EXPECT_FALSE(form.button(3)->isEnabled());

    form.TS1->setCurrentIndex(1);
    // The handler is called directly after the index changes, so the test does not depend on a
    // signal connection.
    form.TS1_Click();
    EXPECT_FALSE(form.Frame1->isVisible());
    EXPECT_TRUE(form.Frame3->isVisible());
    EXPECT_TRUE(form.button(3)->isEnabled());
    for (int n : {2, 5, 6, 7, 9, 10})
        EXPECT_TRUE(form.button(n)->isEnabled()) << n;

    form.TS1->setCurrentIndex(0);
    form.TS1_Click();
    EXPECT_TRUE(form.Frame1->isVisible());
    EXPECT_FALSE(form.button(3)->isEnabled());
}

TEST_F(Form1Test, EraseEmptiesTheViewerAndClearsTheFlag) {
    Form1 form;
    form.Form_Load();
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    form.Picture1->setPicture(picture);
    form.presencecapture = QStringLiteral("1");
    // Erasing must leave the chosen capture mode alone.
    form.Option3->setChecked(true);

    form.TB1_ButtonClick(QStringLiteral("erase"));
    EXPECT_TRUE(form.Picture1->picture().isNull());
    EXPECT_EQ(form.presencecapture, QStringLiteral("0"));
    EXPECT_TRUE(form.Option3->isChecked());
}

TEST_F(Form1Test, MailButtonDoesNothingWithoutACapture) {
    Form1 form;
    form.Form_Load();
    form.TB1_ButtonClick(QStringLiteral("mail"));
    // No mail window is created while there is no capture.
    EXPECT_TRUE(form.Form5.isNull());
    const QWidgetList windows = QApplication::topLevelWidgets();
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(),
                             [](QWidget* w) { return w->isVisible() && w->objectName() == u"mailDialog"; }));
}

TEST_F(Form1Test, ToolbarAndMenuOpenTheHelpPage) {
    UrlSink sink;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &sink, "open");
    Form1 form;
    form.Form_Load();
    form.TB1_ButtonClick(QStringLiteral("help"));
    form.aide->trigger();
    // "Help" differs from "help" only in case and "nothing" is no key; neither opens anything, so
    // only two URLs arrive.
    form.TB1_ButtonClick(QStringLiteral("Help")); // keys compare exactly
    form.TB1_ButtonClick(QStringLiteral("nothing"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(sink.opened.size(), 2);
    EXPECT_EQ(sink.opened[0], sink.opened[1]);
    // toEncoded keeps the space percent-encoded, so the page name ends in %20.
    EXPECT_TRUE(sink.opened[0].toEncoded().endsWith("/aide%20glanzer.html"))
        << sink.opened[0].toString().toStdString();
}

TEST_F(Form1Test, QuitAsksAndCancelKeepsEverything) {
    Form1 form;
    form.Form_Load();
    form.show();
    form.presencecapture = QStringLiteral("1");
    QString shown;
    answerNextMessageBox(QMessageBox::Cancel, &shown);
    form.TB1_ButtonClick(QStringLiteral("quit"));
    EXPECT_EQ(shown, QStringLiteral("Confirmation|Voulez-vous quitter ?"));
    EXPECT_TRUE(form.isVisible());
    // Cancel keeps the form shown and the capture flag as it was.
    EXPECT_EQ(form.presencecapture, QStringLiteral("1"));

    answerNextMessageBox(QMessageBox::Ok, &shown);
    form.quit->trigger();
    EXPECT_FALSE(form.isVisible());
}

TEST_F(Form1Test, QuitClosesTheOtherWindowsFirst) {
    Form1 form;
    form.Form_Load();
    form.show();
    QStringList closed;
    const QStringList names = {"Form2", "Form3", "Form4", "Form5", "frmAbout"};
    QList<QWidget*> windows;
    for (const QString& name : names) {
        auto* w = new QWidget;
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->setObjectName(name);
        // The destroyed signal records the order in which the windows go; closed outlives them,
        // since they are deleted before the test ends.
        QObject::connect(w, &QObject::destroyed, [&closed, name] { closed << name; });
        w->show();
        windows << w;
    }
    form.Form2 = windows[0];
    form.Form3 = windows[1];
    form.Form4 = windows[2];
    form.Form5 = windows[3];
    form.frmAbout = windows[4];
    QString shown;
    answerNextMessageBox(QMessageBox::Ok, &shown);
    form.close();
    // Windows closed with WA_DeleteOnClose are only scheduled for deletion; this deletes them so
    // their destroyed signals fire.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The windows must be destroyed in the order of names, Form2 first and frmAbout last.
    EXPECT_EQ(closed, names);
}

} // namespace
