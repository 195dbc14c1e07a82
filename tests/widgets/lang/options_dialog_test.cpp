/*
 * Drives the options dialog the way a user does, through the main window's menu action, and checks
 * what it shows and stores. The fixture's window is built per test. start() stores the language
 * and loads the shipped file, open() triggers the action and waits for the dialog, and QPointer
 * follows closed dialogs to confirm they are deleted. Tests cover the layout and texts in two
 * languages and how stored values fill the fields. They also check that Ok writes the key, mail
 * and screen extent settings and puts the new combination in force, while every other way of
 * closing leaves the settings file unchanged. The last tests check that only one dialog exists at
 * a time and that a faulty text closes it.
 */
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/settings.h"
#include "capture/capture_sequence.h"
#include "capture/key_combination.h"
#include "lang/language_texts.h"
#include "lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Types `text` key by key, accents included.
void typeText(QWidget& widget, const QString& text) {
    // Key_unknown with the character as event text makes the line edit insert the character
    // itself, so accented letters and symbols arrive as typed.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, &widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// The capture entry's caption under the default combination below.
const QString defaultCaption = QStringLiteral("&Commencer la capture  CTRL+ SHIFT+ R");
// The combination in force when no other is stored.
const KeyCombination ctrlShiftR{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R};

class OptionsDialogTest : public LangTest {
protected:
    // The main window started with `language` stored and the shipped file.
    void start(const QString& language = QStringLiteral("Français")) {
        // Stored before load() so that the window starts in this language.
        settings().write(Settings::langu, language);
        window.texts().setFile(shippedLanguageFile());
        window.load();
        window.show();
    }

    // Opens the dialog from the menu, as the user does; null when none shows.
    OptionsDialog* open() {
        child<QAction>(window, "optionsAction").trigger();
        // The dialog is looked up by object name among the window's children. Null means the
        // action showed none.
        auto* dialog = window.findChild<OptionsDialog*>(QStringLiteral("optionsDialog"));
        if (dialog != nullptr) {
            // Waiting until the dialog is exposed lets its layout settle before tests read sizes
            // and positions.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }

    // The dialog closed is gone, not merely hidden.
    static bool gone(const QPointer<OptionsDialog>& dialog) {
        // A QPointer becomes null only when the object is deleted. A dialog that is merely hidden
        // fails this wait after five seconds.
        return QTest::qWaitFor([&dialog] { return dialog.isNull(); }, 5000);
    }

    static QByteArray settingsBytes() {
        QFile file(SettingsStore::defaultFilePath());
        // Raw bytes, empty when no file exists, so a before-and-after comparison catches any write
        // at all.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static QStringList texts(const OptionsDialog& d) {
        const auto title = [&d](const char* name) { return child<QGroupBox>(d, name).title(); };
        const auto label = [&d](const char* name) { return child<QLabel>(d, name).text(); };
        const auto button = [&d](const char* name) { return child<QPushButton>(d, name).text(); };
        // The order is the window title, the key frame, the key label, the two + labels, the mail
        // frame and its two labels, then the two buttons.
        return {d.windowTitle(),    title("keyFrame"),     label("keyLabel"),        label("keyPlus1"),
                label("keyPlus2"),  title("mailFrame"),    label("smtpServerLabel"), label("senderLabel"),
                button("okButton"), button("cancelButton")};
    }

    QString captureCaption() const { return child<QAction>(window, "startCaptureAction").text(); }

    // A new window per test. The tests write settings first and call load() afterwards, directly
    // or through start().
    MainWindow window{createBackends()};
};

TEST_F(OptionsDialogTest, LayoutAndFrenchTexts) {
    start();
    OptionsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(*dialog), QStringList({"Glanzer", "Options", "Commandes clavier pour Capture   :", "+",
                                           "+", "Paramètres Mail", "Serveur SMTP",
                                           "Adresse Mail de l'expéditeur (De)", "Ok", "Annuler"}));
    // Its designed size at least, fixed, and its parts inside it, clear of each other.
    EXPECT_GE(dialog->width(), 618);
    EXPECT_GE(dialog->height(), 298);
    // Equal minimum and maximum sizes keep the user from resizing the dialog.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    const auto& keyFrame = child<QGroupBox>(*dialog, "keyFrame");
    const auto& mailFrame = child<QGroupBox>(*dialog, "mailFrame");
    const QList<const QWidget*> parts = {&keyFrame, &mailFrame, &child<QWidget>(*dialog, "mailConnectionBox"),
                                         &child<QPushButton>(*dialog, "okButton"),
                                         &child<QPushButton>(*dialog, "cancelButton")};
    // Five parts give ten pairs. Each part must lie inside the dialog and overlap no other.
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(dialog->rect().contains(parts[i]->geometry())) << parts[i]->objectName().toStdString();
        for (int j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry()))
                << parts[i]->objectName().toStdString() << " " << parts[j]->objectName().toStdString();
    }
    // The keys above the mail settings, the buttons below them, the connection beside them.
    EXPECT_LT(keyFrame.geometry().bottom(), mailFrame.y());
    EXPECT_LT(mailFrame.geometry().bottom(), child<QPushButton>(*dialog, "okButton").y());
    EXPECT_GT(child<QWidget>(*dialog, "mailConnectionBox").x(), mailFrame.geometry().right());
    // An empty list means every key entry shows whole, the + labels are uncovered, and the row
    // stays inside its frame.
    EXPECT_EQ(keyRowFaults(*dialog), QStringList());
    EXPECT_EQ(child<QLabel>(*dialog, "keyPlus1").alignment(), Qt::AlignCenter);
    EXPECT_FALSE(child<QComboBox>(*dialog, "keyLetterList").isEditable());
    // keyRowFaults compares geometries with the frame's rect, which needs the lists to be children
    // of the frame.
    EXPECT_EQ(child<QComboBox>(*dialog, "keyModifier1List").parentWidget(), &keyFrame);
    EXPECT_EQ(child<QLineEdit>(*dialog, "smtpServerField").parentWidget(), &mailFrame);
    EXPECT_FALSE(dialog->isModal());
}

TEST_F(OptionsDialogTest, LoadFillsFromTheSettings) {
    settings().write(Settings::mailSmtp, QStringLiteral("smtp.example.org"));
    settings().write(Settings::mailEnvoiDe, QStringLiteral("me@example.org"));
    settings().write(Settings::cle1, QStringLiteral("0"));
    // "x" is not a number, so that list selects nothing (-1). "0" and "25" select those indices.
    settings().write(Settings::cle2, QStringLiteral("x"));
    settings().write(Settings::cle3, QStringLiteral("25"));
    start();
    OptionsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(child<QLineEdit>(*dialog, "smtpServerField").text(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(child<QLineEdit>(*dialog, "senderField").text(), QStringLiteral("me@example.org"));
    const struct {
        const char* list;
        QStringList items;
        int selected;
    } lists[] = {
        {"keyModifier1List", Settings::combinationLists().modifier1, 0},
        {"keyModifier2List", Settings::combinationLists().modifier2, -1},
        {"keyLetterList", Settings::combinationLists().letter, 25},
    };
    // Each list must hold exactly the items of Settings::combinationLists, in that order.
    for (const auto& l : lists) {
        const auto& list = child<QComboBox>(*dialog, l.list);
        QStringList items;
        for (int i = 0; i < list.count(); ++i)
            items << list.itemText(i);
        EXPECT_EQ(items, l.items) << l.list;
        EXPECT_EQ(list.currentIndex(), l.selected) << l.list;
    }
}

TEST_F(OptionsDialogTest, OkStoresTheFiveValuesAndPutsTheKeysInForce) {
    start();
    EXPECT_EQ(captureCaption(), defaultCaption);
    QPointer<OptionsDialog> dialog = open();
    ASSERT_FALSE(dialog.isNull());
    child<QComboBox>(*dialog, "keyModifier1List").setCurrentIndex(0);
    child<QComboBox>(*dialog, "keyModifier2List").setCurrentIndex(0);
    // Index 16 of the letter list is Q, as the reopened dialog shows. Index 0 of both modifier
    // lists adds no modifier, so the caption has two empty parts.
    child<QComboBox>(*dialog, "keyLetterList").setCurrentIndex(16);
    const QString smtp = QStringLiteral("  smtp.example.org ");
    // The =, ;, brackets, backslash, quotes and non-Latin-1 letters check that the store writes
    // these back and reads them unchanged.
    const QString mail = QStringLiteral("a=b;[x]\\n \"é\", ü@€");
    auto& server = child<QLineEdit>(*dialog, "smtpServerField");
    server.clear();
    // Typed rather than set, so the leading and trailing spaces arrive as a user would enter them.
    // They are stored as given.
    typeText(server, smtp);
    auto& sender = child<QLineEdit>(*dialog, "senderField");
    sender.clear();
    typeText(sender, mail);
    QTest::mouseClick(&child<QPushButton>(*dialog, "okButton"), Qt::LeftButton);

    // Ok deletes the dialog rather than only hiding it.
    EXPECT_TRUE(gone(dialog));
    SettingsStore store = settings();
    EXPECT_EQ(store.read(Settings::cle1), QStringLiteral("0"));
    EXPECT_EQ(store.read(Settings::cle2), QStringLiteral("0"));
    EXPECT_EQ(store.read(Settings::cle3), QStringLiteral("16"));
    EXPECT_EQ(store.read(Settings::mailSmtp), smtp);
    EXPECT_EQ(store.read(Settings::mailEnvoiDe), mail);
    // No modifiers with Q: the new combination is in force at once.
    EXPECT_EQ(window.captureSequence().combination(), (KeyCombination{Qt::KeyboardModifiers(), Qt::Key_Q}));
    EXPECT_EQ(captureCaption(), QStringLiteral("&Commencer la capture  + + Q"));
    // The mail settings apply at once.
    EXPECT_EQ(window.mailSettings().smtpServer, smtp);
    EXPECT_EQ(window.mailSettings().senderAddress, mail);

    // Opened again, the dialog shows what was typed.
    dialog = open();
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(child<QLineEdit>(*dialog, "smtpServerField").text(), smtp);
    EXPECT_EQ(child<QLineEdit>(*dialog, "senderField").text(), mail);
    EXPECT_EQ(child<QComboBox>(*dialog, "keyLetterList").currentText(), QStringLiteral("Q"));
}

TEST_F(OptionsDialogTest, ScreenExtentIsStoredAndShownAgain) {
    start();
    QPointer<OptionsDialog> dialog = open();
    ASSERT_FALSE(dialog.isNull());
    auto* extent = &child<QComboBox>(*dialog, "screenExtentList");
    // The extent list shows descriptive texts, but the store receives short words: index 1 stores
    // "pointeur" and index 0 stores "bureau".
    EXPECT_EQ(extent->currentText(), QStringLiteral("tout le bureau"));
    EXPECT_EQ(child<QLabel>(*dialog, "screenExtentLabel").text(), QStringLiteral("Capture d'écran :"));
    extent->setCurrentIndex(1);
    child<QPushButton>(*dialog, "okButton").click();
    EXPECT_TRUE(gone(dialog));
    EXPECT_EQ(settings().read(Settings::screenExtent), QStringLiteral("pointeur"));

    dialog = open();
    ASSERT_FALSE(dialog.isNull());
    extent = &child<QComboBox>(*dialog, "screenExtentList");
    EXPECT_EQ(extent->currentText(), QStringLiteral("l'écran sous le pointeur"));
    extent->setCurrentIndex(0);
    child<QPushButton>(*dialog, "okButton").click();
    EXPECT_TRUE(gone(dialog));
    EXPECT_EQ(settings().read(Settings::screenExtent), QStringLiteral("bureau"));
}

TEST_F(OptionsDialogTest, OkWithoutChangesWritesTheSameValues) {
    settings().write(Settings::mailSmtp, QStringLiteral("smtp.example.org"));
    // A value that selects nothing in the letter list.
    settings().write(Settings::cle3, QStringLiteral("oops"));
    start();
    // Taken after start() so that the raw file shows the bad value as it stood before Ok.
    const QString before = QString::fromUtf8(settingsBytes());
    QPointer<OptionsDialog> dialog = open();
    ASSERT_FALSE(dialog.isNull());
    child<QPushButton>(*dialog, "okButton").click();
    EXPECT_TRUE(gone(dialog));
    SettingsStore store = settings();
    // Lists left as loaded are written too. These two values are the ones selected when none was
    // stored.
    EXPECT_EQ(store.read(Settings::cle1), QStringLiteral("1"));
    EXPECT_EQ(store.read(Settings::cle2), QStringLiteral("2"));
    // A list left without a selection stores "-1".
    EXPECT_EQ(store.read(Settings::cle3), QStringLiteral("-1"));
    EXPECT_EQ(store.read(Settings::mailSmtp), QStringLiteral("smtp.example.org"));
    // The unset sender is written as an empty value.
    EXPECT_EQ(store.read(Settings::mailEnvoiDe), QString());
    EXPECT_TRUE(before.contains(QStringLiteral("clé3=oops")));
}

TEST_F(OptionsDialogTest, CancelEscapeAndTheCloseBoxStoreNothing) {
    start();
    const QByteArray before = settingsBytes();
    // Three ways to leave without Ok. The lambdas capture nothing, so they convert to plain
    // function pointers.
    const struct {
        const char* way;
        void (*close)(OptionsDialog&);
    } ways[] = {
        {"cancel button",
         [](OptionsDialog& d) { QTest::mouseClick(&child<QPushButton>(d, "cancelButton"), Qt::LeftButton); }},
        {"close box", [](OptionsDialog& d) { d.close(); }},
        {"escape", [](OptionsDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }},
    };
    for (const auto& w : ways) {
        QPointer<OptionsDialog> dialog = open();
        ASSERT_FALSE(dialog.isNull()) << w.way;
        // Every change made before closing must be dropped.
        child<QComboBox>(*dialog, "keyModifier1List").setCurrentIndex(0);
        child<QComboBox>(*dialog, "keyLetterList").setCurrentIndex(0);
        child<QLineEdit>(*dialog, "smtpServerField").setText(QStringLiteral("changed"));
        w.close(*dialog);
        EXPECT_TRUE(gone(dialog)) << w.way;
        // The settings file must be byte for byte what it was, and the combination and caption
        // must keep their defaults.
        EXPECT_EQ(settingsBytes(), before) << w.way;
        EXPECT_EQ(window.captureSequence().combination(), ctrlShiftR) << w.way;
        EXPECT_EQ(captureCaption(), defaultCaption) << w.way;
    }
}

TEST_F(OptionsDialogTest, OpeningTwiceGivesOneDialog) {
    start();
    OptionsDialog* first = open();
    ASSERT_NE(first, nullptr);
    child<QLineEdit>(*first, "smtpServerField").setText(QStringLiteral("typed"));
    OptionsDialog* second = open();
    // A second trigger returns the same dialog, which keeps what was typed in it.
    EXPECT_EQ(first, second);
    EXPECT_EQ(window.findChildren<OptionsDialog*>().size(), 1);
    EXPECT_EQ(child<QLineEdit>(*second, "smtpServerField").text(), QStringLiteral("typed"));
}

TEST_F(OptionsDialogTest, ActivationAppliesTheCurrentLanguage) {
    start(QStringLiteral("English"));
    OptionsDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(*dialog),
              QStringList({"Glanzer", "Options", "Key combination for a capture:", "+", "+", "Mail settings",
                           "SMTP server", "Sender's mail address (From)", "Ok", "Cancel"}));

    // Picking another language shows in the dialog the next time it is activated.
    child<QAction>(window, "languageAction_2").trigger();
    // After the third menu entry is picked, the open dialog keeps its English texts until it is
    // activated again.
    const auto& cancel = child<QPushButton>(*dialog, "cancelButton");
    EXPECT_EQ(cancel.text(), QStringLiteral("Cancel"));
    // Activating the main window first makes the dialog's activation a real change of the active
    // window, which is what applies the language.
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &window; }));
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
    EXPECT_EQ(cancel.text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(child<QLabel>(*dialog, "senderLabel").text(),
              QStringLiteral("Mailadresse des Absenders (Von)"));
}

TEST_F(OptionsDialogTest, FaultyTextClosesTheDialog) {
    settings().write(Settings::langu, QStringLiteral("X"));
    // F121 is a single space; as in EmptyMenuCaptionIsAFaultyFile, a text of spaces only is
    // faulty.
    window.texts().setFile(languageFile("[X]\r\nF119=Choices\r\nF121= \r\nF130=Server\r\n"));
    window.load();
    window.show();
    // One Ok answers the error box. No quit prompt is expected, because the main window stays
    // open.
    MessageBoxAnswerer answers({QMessageBox::Ok});
    child<QAction>(window, "optionsAction").trigger();
    QPointer<OptionsDialog> dialog = window.findChild<OptionsDialog*>(QStringLiteral("optionsDialog"));
    ASSERT_FALSE(dialog.isNull());
    // The dialog appears, then the error closes and deletes it.
    EXPECT_TRUE(gone(dialog));
    EXPECT_EQ(answers.shown(), QStringList({"Glanzer|Erreur dans le fichier de langages"}));
    EXPECT_TRUE(window.isVisible());
}

} // namespace
