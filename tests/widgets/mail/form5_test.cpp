/*
 * Widget tests for Form5, the mail dialog, and for the main form's mail button that opens it. Most
 * tests build a dialog against a local SMTP peer from the fixture, fill its fields and click its
 * buttons. They then read the message box it raised through MessageBoxWatch, the widgets' state
 * afterwards and what the peer received. A send runs inside the Command1 click, so any check that
 * must happen mid-send is queued on a timer before the click.
 */
#include "app/form1.h"
#include "mail/form5.h"
#include "viewer/picture_box.h"

#include "tests/unit/mail/smtp_peers.h"
#include "tests/widgets/mail/mail_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace {

using namespace std::chrono_literals;

// Answers the next message box with OK as soon as it shows, keeping its title, icon and text.
struct MessageBoxWatch {
    QString text;
    QString title;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Counts the boxes answered; tests compare it with 1 to tell that no second box appeared.
    int seen = 0;

    // A modal box runs its own event loop inside the call that raised it, so arm() must be called
    // before that call, or the call would never return to the test.
    void arm() {
        QTimer::singleShot(20, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // No modal box yet, or the modal widget is some other window: look again 20 ms later,
            // as often as needed, until a message box shows.
            if (box == nullptr) {
                arm();
                return;
            }
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            ++seen;
            // Clicking Ok closes the box and lets the blocked call return. Each arm() answers a
            // single box and does not re-arm itself, so a second box would stay open.
            box->button(QMessageBox::Ok)->click();
        });
    }
};

// No fixture of its own: MailFixture's host(), List2, picture, leftovers() and settings are used
// as they are.
class Form5Test : public MailFixture {};

TEST_F(Form5Test, LayoutAndTextsInFrenchAndFromTheLanguage) {
    Form5 dialog(host(25));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Glanzer"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.Label1->text(), QStringLiteral("Nom de la capture :"));
    EXPECT_EQ(dialog.Label2->text(), QStringLiteral("Destinataire (A) :"));
    EXPECT_EQ(dialog.Label3->text(), QStringLiteral("Objet :"));
    EXPECT_EQ(dialog.Command1->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(dialog.Command2->text(), QStringLiteral("Annuler"));
    // Each part must exist under exactly this object name; the name is streamed into the failure
    // so a missing one is identified.
    for (const char* name :
         {"Frame1", "Text1", "txtDestinataire", "txtObjet", "txtBody", "Command1", "Command2"})
        EXPECT_NE(dialog.findChild<QWidget*>(QLatin1String(name)), nullptr) << name;
    EXPECT_TRUE(dialog.Text1->text().isEmpty());
    EXPECT_TRUE(dialog.txtBody->toPlainText().isEmpty());
    // Top to bottom inside the frame, the buttons below it, "Envoyer" on the left.
    EXPECT_LT(dialog.Text1->y(), dialog.txtDestinataire->y());
    EXPECT_LT(dialog.txtDestinataire->y(), dialog.txtObjet->y());
    EXPECT_LT(dialog.txtObjet->y(), dialog.txtBody->y());
    EXPECT_GE(dialog.Command1->y(), dialog.Frame1->geometry().bottom());
    EXPECT_LT(dialog.Command1->x(), dialog.Command2->x());
    EXPECT_EQ(dialog.txtBody->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(dialog.txtBody->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // Form5 reads its texts from List2 when it is built, as "key=text" entries: F121 for Command2,
    // F133 to F135 for the three labels, F136 for Command1 and F137 for the empty-fields warning.
    // The dialog built above keeps its French texts.
    List2 = QStringList{"F121=Cancel",   "F133=Capture name:", "F134=To:",
                        "F135=Subject:", "F136=Send",          "F137=Fill in the fields!"};
    Form5 english(host(25));
    EXPECT_EQ(english.Command2->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(english.Label1->text(), QStringLiteral("Capture name:"));
    EXPECT_EQ(english.Label2->text(), QStringLiteral("To:"));
    EXPECT_EQ(english.Label3->text(), QStringLiteral("Subject:"));
    EXPECT_EQ(english.Command1->text(), QStringLiteral("Send"));
    MessageBoxWatch watch;
    watch.arm();
    // Called directly rather than clicked. Recipient, subject and body are all empty, so the F137
    // text is shown instead of a send starting.
    english.Command1_Click();
    EXPECT_EQ(watch.text, QStringLiteral("Fill in the fields!"));
}

TEST_F(Form5Test, AllThreeFieldsEmptyWarnsAndSendsNothing) {
    SmtpSink sink;
    Form5 dialog(host(sink.port()));
    dialog.show();
    dialog.Text1->setText(QStringLiteral("ecran")); // not part of the check
    MessageBoxWatch watch;
    watch.arm();
    // Text1 is filled but recipient, subject and body are empty, so the dialog warns. A sink count
    // of 0 shows that no message reached the peer.
    dialog.Command1->click();
    EXPECT_EQ(watch.text, QStringLiteral("Entrer les options !"));
    EXPECT_EQ(watch.title, QStringLiteral("Glanzer"));
    EXPECT_EQ(watch.icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(sink.count(), 0);
}

// The body alone is enough to pass the empty-fields check, so a send starts. The expected 503 text
// is the peer refusing at the header step, and nothing is stored.
TEST_F(Form5Test, OnlyABodyStillSendsAndTheServersRefusalIsShownWithTheFieldsKept) {
    SmtpSink sink;
    Form5 dialog(host(sink.port()));
    dialog.show();
    dialog.Text1->setText(QStringLiteral("ecran"));
    dialog.txtBody->setPlainText(QStringLiteral("seulement le corps"));
    MessageBoxWatch watch;
    watch.arm();
    dialog.Command1->click();
    EXPECT_EQ(watch.text, QStringLiteral("503- Erreur lors de l'envoi de l'en-tête du mail."));
    EXPECT_EQ(watch.icon, QMessageBox::Critical);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.Text1->text(), QStringLiteral("ecran"));
    EXPECT_EQ(dialog.txtBody->toPlainText(), QStringLiteral("seulement le corps"));
    // After the failure the fields keep their text and Command1 is enabled again, so the user can
    // correct and retry.
    EXPECT_TRUE(dialog.Command1->isEnabled());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(Form5Test, EnvoyerIsDisabledAndTheDialogStaysWhileASendWaits) {
    ScriptedServer server(QStringLiteral("silent"));
    // The peer never answers, so the send ends only once the 1500 ms given to host() has passed,
    // with the cannot-reach error checked below.
    auto* dialog = new Form5(host(server.port(), 1500ms));
    QPointer<Form5> guard(dialog);
    dialog->show();
    dialog->Text1->setText(QStringLiteral("ecran"));
    dialog->txtDestinataire->setText(QStringLiteral("a@x"));
    bool checked = false;
    // Fires at 300 ms, inside the Command1 click below, which returns only once the send is over.
    // Seeing checked true after the click proves these checks ran mid-send.
    QTimer::singleShot(300, [&] {
        EXPECT_TRUE(dialog->sending());
        EXPECT_FALSE(dialog->Command1->isEnabled());
        EXPECT_FALSE(dialog->Command2->isEnabled());
        dialog->Command1_Click(); // a second send would start inside the first one's wait
        // close() is refused while a send waits.
        EXPECT_FALSE(dialog->close());
        checked = true;
    });
    MessageBoxWatch watch;
    watch.arm();
    dialog->Command1->click();
    EXPECT_TRUE(checked);
    // Exactly one box: the second Command1_Click raised none of its own.
    EXPECT_EQ(watch.seen, 1);
    EXPECT_TRUE(watch.text.startsWith(QStringLiteral("Impossible d'accéder au serveur SMTP.")));
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(dialog->Command1->isEnabled());
    // Once idle the dialog accepts closing, and the deferred-delete pass below destroys it, which
    // turns the QPointer null.
    EXPECT_TRUE(dialog->close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
    EXPECT_TRUE(leftovers().isEmpty());
}

class MainWindowMail : public MailFixture {
protected:
    // Removes the stored settings file, so Form_Load reads nothing left by an earlier test.
    void SetUp() override {
        MailFixture::SetUp();
        QFile::remove(RegistryAccess::defaultFilePath());
    }
};

TEST_F(MainWindowMail, TheMailButtonOpensOneDialogThatSendsAndCloses) {
    SmtpSink sink;
    Form1 form;
    form.Form_Load();
    form.Picture1->setPicture(picture);
    // Set after Form_Load so that these values, not loaded ones, are what the mail button passes
    // to the dialog.
    form.presencecapture = QStringLiteral("1");
    form.smtpServer = QStringLiteral("127.0.0.1");
    form.senderAddress = QStringLiteral("moi@example.org");
    form.smtpPort = sink.port();

    form.TB1_ButtonClick(QStringLiteral("mail"));
    ASSERT_FALSE(form.Form5.isNull());
    QPointer<QWidget> first = form.Form5;
    // A second click while the dialog is open keeps the same dialog: the form holds one Form5 at a
    // time.
    form.TB1_ButtonClick(QStringLiteral("mail"));
    EXPECT_EQ(form.Form5, first);
    auto* dialog = qobject_cast<Form5*>(form.Form5.data());
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // The form owns a socket named Winsockmail.
    ASSERT_NE(form.findChild<QTcpSocket*>(QStringLiteral("Winsockmail")), nullptr);

    dialog->Text1->setText(QStringLiteral("ecran"));
    dialog->txtDestinataire->setText(QStringLiteral("a@x.org"));
    dialog->txtObjet->setText(QStringLiteral("Voilà l'écran"));
    dialog->txtBody->setPlainText(QStringLiteral("Bonjour"));
    // A successful send closes the dialog; after the deferred deletes the form's pointer to it is
    // null.
    dialog->Command1->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.Form5.isNull());

    const QJsonObject m = sink.message(1);
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Voilà l'écran"));
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"a@x.org"}));
    // The second part is named after Text1 with ".bmp" added.
    EXPECT_EQ(m["parts"].toArray().at(1).toObject()["filename"].toString(), QStringLiteral("ecran.bmp"));
    // The form keeps the sent subject and recipient, but clears the body, the attachment list and
    // the file list.
    EXPECT_EQ(form.txtObjet, QStringLiteral("Voilà l'écran"));
    EXPECT_EQ(form.txtDestinataire, QStringLiteral("a@x.org"));
    EXPECT_TRUE(form.txtBody.isEmpty());
    EXPECT_TRUE(form.attachmentList.empty());
    EXPECT_EQ(form.lstFiles->topLevelItemCount(), 0);
    EXPECT_TRUE(leftovers().isEmpty());

    // A new dialog opens empty.
    form.TB1_ButtonClick(QStringLiteral("mail"));
    ASSERT_FALSE(form.Form5.isNull());
    EXPECT_TRUE(qobject_cast<Form5*>(form.Form5.data())->txtObjet->text().isEmpty());
    // Command2 closes without sending, so the sink still holds the single earlier message.
    qobject_cast<Form5*>(form.Form5.data())->Command2->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.Form5.isNull());
    EXPECT_EQ(sink.count(), 1);
}

} // namespace
