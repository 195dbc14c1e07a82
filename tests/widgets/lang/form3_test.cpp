/*
 * Tests Form3, the options dialog opened through Form1's options action. It covers the dialog's
 * layout, how it fills from the settings, what Ok stores, what Cancel, the close box and Escape
 * leave untouched, and how it takes the current language. Each test runs a real Form1 with the
 * shipped language file through start() and opens the dialog with open(), which reads it back from
 * Form1's Form3 pointer. After a close, settle() runs the deferred deletion so that the pointer
 * reads null. Settings are checked through the store or as the raw bytes of its file.
 */
#include "app/form1.h"
#include "app/form3.h"
#include "app/settings.h"
#include "lang_test_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Types `text` key by key, accents included.
void typeText(QWidget* widget, const QString& text) {
    // Each character is sent as its own key event with Qt::Key_unknown and the character as text.
    // Accented and symbol characters therefore arrive as typed text without needing a key code.
    for (QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

class OptionsDialog : public LangTest {
protected:
    // The main window started with `language` stored and the shipped file.
    void start(const QString& language = QStringLiteral("Français")) {
        settings().write(Settings::langu, language);
        form.languageFile = shippedLanguageFile();
        form.Form_Load();
        form.show();
    }

    // Opens the dialog from the menu, as the user does.
    Form3* open() {
        form.options->trigger();
        auto* dialog = qobject_cast<Form3*>(form.Form3.data());
        if (dialog != nullptr) {
            // EXPECT rather than ASSERT, since a gtest ASSERT cannot be used in a function that
            // returns a value. A null dialog is returned, and the caller asserts on it.
            EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog));
        }
        return dialog;
    }

    // Lets the deferred deletion of a closed dialog run.
    static void settle() {
        // A closed dialog is removed through deferred deletion. Sending the posted DeferredDelete
        // events runs that deletion without returning to the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

    static QByteArray settingsBytes() {
        QFile file(SettingsStore::defaultFilePath());
        // A missing or unreadable file gives empty bytes, so it compares like a store holding
        // nothing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // The dialog's ten visible texts in a fixed order, from the title to the two buttons.
    QStringList texts(const Form3& d) const {
        return {d.windowTitle(),    d.Frame1->title(), d.Label1->text(), d.Label2->text(),
                d.Label3->text(),   d.Frame2->title(), d.Label4->text(), d.Label5->text(),
                d.Command1->text(), d.Command2->text()};
    }

    Form1 form;
};

TEST_F(OptionsDialog, LayoutAndFrenchTexts) {
    start();
    Form3* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(*dialog), QStringList({"Glanzer", "Options", "Commandes clavier pour Capture   :", "+",
                                           "+", "Paramètres Mail", "Serveur SMTP",
                                           "Adresse Mail de l'expéditeur (De)", "Ok", "Annuler"}));
    EXPECT_EQ(dialog->size(), QSize(313, 298));
    // Equal minimum and maximum sizes make the dialog fixed at 313 by 298.
    EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize());
    EXPECT_TRUE(dialog->windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog->Frame1->geometry(), QRect(8, 8, 297, 89));
    EXPECT_EQ(dialog->Combo2->geometry(), QRect(120, 48, 57, 21));
    EXPECT_EQ(dialog->Label3->geometry(), QRect(176, 50, 25, 17));
    EXPECT_EQ(dialog->Frame2->geometry(), QRect(8, 104, 297, 137));
    EXPECT_EQ(dialog->txtMail->geometry(), QRect(8, 96, 281, 21));
    EXPECT_EQ(dialog->Command1->geometry(), QRect(72, 256, 65, 33));
    EXPECT_EQ(dialog->Command2->geometry(), QRect(176, 256, 65, 33));
    EXPECT_EQ(dialog->Label2->alignment(), Qt::AlignCenter);
    EXPECT_FALSE(dialog->Combo3->isEditable());
    EXPECT_EQ(dialog->Combo1->parentWidget(), dialog->Frame1);
    EXPECT_EQ(dialog->txtSMTP->parentWidget(), dialog->Frame2);
    EXPECT_FALSE(dialog->isModal());
}

TEST_F(OptionsDialog, LoadFillsFromTheSettings) {
    settings().write(Settings::mailSmtp, QStringLiteral("smtp.example.org"));
    settings().write(Settings::mailEnvoiDe, QStringLiteral("me@example.org"));
    settings().write(Settings::cle1, QStringLiteral("0"));
    // cle2 of "x" is no index and leaves Combo2 unselected at -1, while 0 and 25 select those
    // items.
    settings().write(Settings::cle2, QStringLiteral("x"));
    settings().write(Settings::cle3, QStringLiteral("25"));
    start();
    Form3* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtSMTP->text(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(dialog->txtMail->text(), QStringLiteral("me@example.org"));
    const struct {
        QComboBox* list;
        QStringList items;
        int selected;
    } lists[] = {
        {dialog->Combo1, Settings::modifier1Items(), 0},
        {dialog->Combo2, Settings::modifier2Items(), -1},
        {dialog->Combo3, Settings::keyItems(), 25},
    };
    for (const auto& l : lists) {
        QStringList items;
        for (int i = 0; i < l.list->count(); ++i)
            items << l.list->itemText(i);
        EXPECT_EQ(items, l.items);
        EXPECT_EQ(l.list->currentIndex(), l.selected);
    }
}

TEST_F(OptionsDialog, OkStoresTheFiveValuesAndPutsTheKeysInForce) {
    start();
    EXPECT_EQ(form.comm->text(), QStringLiteral("Commencer la capture  CTRL+ SHIFT+ R"));
    Form3* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->Combo1->setCurrentIndex(0);
    dialog->Combo2->setCurrentIndex(0);
    // Index 16 of the key list is Q, as the form's Combo3 shows after Ok.
    dialog->Combo3->setCurrentIndex(16);
    // The surrounding spaces must be stored as typed, not trimmed.
    const QString smtp = QStringLiteral("  smtp.example.org ");
    // Mixes characters a key=value store could misread with non-ASCII ones, so that Ok and
    // reopening must return them unchanged.
    const QString mail = QStringLiteral("a=b;[x]\\n \"é\", ü@€");
    dialog->txtSMTP->clear();
    typeText(dialog->txtSMTP, smtp);
    dialog->txtMail->clear();
    typeText(dialog->txtMail, mail);
    QTest::mouseClick(dialog->Command1, Qt::LeftButton);
    settle();

    EXPECT_TRUE(form.Form3.isNull());
    SettingsStore reg = settings();
    EXPECT_EQ(reg.read(Settings::cle1), QStringLiteral("0"));
    EXPECT_EQ(reg.read(Settings::cle2), QStringLiteral("0"));
    EXPECT_EQ(reg.read(Settings::cle3), QStringLiteral("16"));
    EXPECT_EQ(reg.read(Settings::mailSmtp), smtp);
    EXPECT_EQ(reg.read(Settings::mailEnvoiDe), mail);
    // Ok copies the three selections to the form's own lists and rebuilds the capture caption from
    // them. Index 0 of each modifier list is empty, which gives "  + + Q".
    EXPECT_EQ(form.Combo1->currentText(), QString());
    EXPECT_EQ(form.Combo2->currentText(), QString());
    EXPECT_EQ(form.Combo3->currentText(), QStringLiteral("Q"));
    EXPECT_TRUE(form.comm->text().endsWith(QStringLiteral("  + + Q")));
    EXPECT_EQ(form.comm->text(), QStringLiteral("Commencer la capture  + + Q"));
    // The mail settings take effect at the next start.
    EXPECT_EQ(form.smtpServer, QString());

    // Opened again, the dialog shows what was typed.
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->txtSMTP->text(), smtp);
    EXPECT_EQ(dialog->txtMail->text(), mail);
    EXPECT_EQ(dialog->Combo3->currentText(), QStringLiteral("Q"));
}

TEST_F(OptionsDialog, OkWithoutChangesWritesTheSameValues) {
    settings().write(Settings::mailSmtp, QStringLiteral("smtp.example.org"));
    // "oops" is no index. The file holds it before Ok, and Ok writes -1 because Combo3 opens with
    // no selection.
    settings().write(Settings::cle3, QStringLiteral("oops"));
    start();
    const QString before = QString::fromUtf8(settingsBytes());
    Form3* dialog = open();
    ASSERT_NE(dialog, nullptr);
    dialog->Command1->click();
    settle();
    SettingsStore reg = settings();
    // Ok writes the indexes the lists showed, 1 and 2, for the modifiers that were never set.
    EXPECT_EQ(reg.read(Settings::cle1), QStringLiteral("1"));
    EXPECT_EQ(reg.read(Settings::cle2), QStringLiteral("2"));
    // A list left without a selection stores "-1".
    EXPECT_EQ(reg.read(Settings::cle3), QStringLiteral("-1"));
    EXPECT_EQ(reg.read(Settings::mailSmtp), QStringLiteral("smtp.example.org"));
    // The sender was never set, and Ok writes it as the empty text the field showed.
    EXPECT_EQ(reg.read(Settings::mailEnvoiDe), QString());
    EXPECT_TRUE(before.contains(QStringLiteral("clé3=oops")));
}

TEST_F(OptionsDialog, CancelAndTheCloseBoxStoreNothing) {
    start();
    const QByteArray before = settingsBytes();
    // Three ways to close: Cancel, the close box and Escape. Each must leave the settings file
    // byte for byte as it was and the form's lists and caption unchanged.
    for (int way = 0; way < 3; ++way) {
        Form3* dialog = open();
        ASSERT_NE(dialog, nullptr);
        dialog->Combo1->setCurrentIndex(0);
        dialog->Combo3->setCurrentIndex(0);
        dialog->txtSMTP->setText(QStringLiteral("changed"));
        if (way == 0)
            QTest::mouseClick(dialog->Command2, Qt::LeftButton);
        else if (way == 1)
            dialog->close();
        else
            QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
        EXPECT_TRUE(form.Form3.isNull()) << way;
        EXPECT_EQ(settingsBytes(), before) << way;
        EXPECT_EQ(form.Combo1->currentText(), QStringLiteral("CTRL")) << way;
        EXPECT_EQ(form.Combo3->currentText(), QStringLiteral("R")) << way;
        EXPECT_EQ(form.comm->text(), QStringLiteral("Commencer la capture  CTRL+ SHIFT+ R")) << way;
    }
}

TEST_F(OptionsDialog, OpeningTwiceGivesOneDialog) {
    start();
    Form3* first = open();
    ASSERT_NE(first, nullptr);
    first->txtSMTP->setText(QStringLiteral("typed"));
    // A second trigger reuses the open dialog: the same pointer, one child of the form, and the
    // typed text kept.
    Form3* second = open();
    EXPECT_EQ(first, second);
    EXPECT_EQ(form.findChildren<Form3*>().size(), 1);
    EXPECT_EQ(second->txtSMTP->text(), QStringLiteral("typed"));
}

TEST_F(OptionsDialog, ActivationAppliesTheCurrentLanguage) {
    start(QStringLiteral("English"));
    Form3* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(texts(*dialog),
              QStringList({"Glanzer", "Options", "Key combination for a capture:", "+", "+", "Mail settings",
                           "SMTP server", "Sender's mail address (From)", "Ok", "Cancel"}));

    // Picking another language shows in the dialog the next time it is activated.
    form.langues.at(2)->trigger();
    // Picking German leaves the open dialog's texts as they were until it is activated again.
    EXPECT_EQ(dialog->Command2->text(), QStringLiteral("Cancel"));
    // Focus moves to the form and back, so the dialog gets a fresh activation. Waiting on
    // activeWindow confirms that each move took place.
    form.activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([this] { return QApplication::activeWindow() == &form; }));
    dialog->activateWindow();
    EXPECT_TRUE(QTest::qWaitFor([dialog] { return QApplication::activeWindow() == dialog; }));
    EXPECT_EQ(dialog->Command2->text(), QStringLiteral("Abbrechen"));
    EXPECT_EQ(dialog->Label5->text(), QStringLiteral("Mailadresse des Absenders (Von)"));
}

TEST_F(OptionsDialog, FaultyTextClosesTheDialog) {
    settings().write(Settings::langu, QStringLiteral("X"));
    // F121 is a lone space, a text the dialog rejects. The dialog is expected to show the error
    // box, answered Ok, and close itself while the main window stays shown.
    form.languageFile = languageFile("[X]\r\nF119=Choices\r\nF121= \r\nF130=Server\r\n");
    form.Form_Load();
    form.show();
    MessageBoxAnswerer answers({QMessageBox::Ok});
    form.options->trigger();
    EXPECT_TRUE(QTest::qWaitFor([this] { return form.Form3.isNull(); }, 5000));
    EXPECT_EQ(answers.shown, QStringList({"Glanzer|Erreur dans le fichier de langages"}));
    EXPECT_TRUE(form.isVisible());
}

} // namespace
