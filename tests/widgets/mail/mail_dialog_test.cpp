/*
 * Widget tests for MailDialog and for how MainWindow opens it, feeds it settings and ends it on
 * quit. Tests find the dialog's widgets by object name through DialogParts and drive it with
 * clicks. Sends run on the event loop while the test waits in spinUntil, so states during a send
 * are observed from timers and an event filter. Outcomes are read from boxes answered by
 * MessageBoxAnswer, from the local SMTP peers' records and transcripts, and from the fixture's
 * leftovers() list, which several tests expect empty once a send is over.
 */
#include "app/main_window.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "mail/mail_dialog.h"
#include "viewer/current_capture.h"

#include "tests/support/message_box_answer.h"
#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"
#include "tests/widgets/mail/mail_fixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFrame>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

using namespace glanzer;

namespace {

using TestTools::spinUntil;

using namespace std::chrono_literals;

// The dialog's parts, found by their role.
struct DialogParts {
    // Every part is looked up once, when DialogParts is built. The pointers are only as valid as
    // the dialog, so a DialogParts must not outlive the dialog it was built from.
    explicit DialogParts(const QWidget& dialog)
        : fields(part<QFrame>(dialog, "fieldsFrame"))
        , captureNameLabel(part<QLabel>(dialog, "captureNameLabel"))
        , recipientsLabel(part<QLabel>(dialog, "recipientsLabel"))
        , subjectLabel(part<QLabel>(dialog, "subjectLabel"))
        , captureName(part<QLineEdit>(dialog, "captureNameField"))
        , recipients(part<QLineEdit>(dialog, "recipientsField"))
        , subject(part<QLineEdit>(dialog, "subjectField"))
        , body(part<QPlainTextEdit>(dialog, "bodyField"))
        , sendButton(part<QPushButton>(dialog, "sendButton"))
        , cancelButton(part<QPushButton>(dialog, "cancelButton"))
        , status(part<QLabel>(dialog, "statusLine")) {}

    // A missing part is reported as a failure carrying its name, and null is returned; any later
    // use of that pointer in the test would dereference null.
    template <typename Widget> static Widget* part(const QWidget& dialog, const char* name) {
        auto* widget = dialog.findChild<Widget*>(QLatin1String(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // Used only for the layout check that the buttons sit below it.
    QFrame* fields;
    QLabel* captureNameLabel;
    QLabel* recipientsLabel;
    QLabel* subjectLabel;
    QLineEdit* captureName;
    QLineEdit* recipients;
    QLineEdit* subject;
    QPlainTextEdit* body;
    QPushButton* sendButton;
    QPushButton* cancelButton;
    // The status line, which shows the stage and the byte count of a running send.
    QLabel* status;
};

// Keeps the status line's text when the dialog closes.
class StatusAtClose : public QObject {
public:
    // Keeps a reference to text, so that string must outlive the filter. The status label must
    // still exist when the Close event arrives.
    StatusAtClose(QLabel* status, QString& text)
        : m_status(status)
        , m_text(text) {}

protected:
    // Copies the status text at the moment the Close event reaches the dialog, which a polling
    // timer could miss. Returning false lets the close go on.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Close)
            m_text = m_status->text();
        return false;
    }

private:
    QLabel* m_status;
    QString& m_text;
};

class MailDialogTest : public MailFixture {
protected:
    // The lambda reads the fixture's picture each time it is called, not when it is built, so a
    // picture replaced before the dialog sends is the one used.
    std::function<QImage()> capture() {
        return [this] { return picture; };
    }
    // No language loaded: the dialog's own French texts.
    LanguageTexts french;
};

// No server or no sender: the dialog says which is missing, and asks for no password and
// opens no connection.
TEST_F(MailDialogTest, AMissingServerOrSenderIsNamedAndNothingIsOpened) {
    const struct {
        QString server;
        QString sender;
        QString text;
    } cases[] = {
        {QString(), QStringLiteral("moi@example.org"),
         QStringLiteral("Aucun serveur SMTP n'est indiqué : indiquez-le dans les Options.")},
        {QStringLiteral("  "), QString(),
         QStringLiteral("Aucun serveur SMTP n'est indiqué : indiquez-le dans les Options.")},
        {QStringLiteral("127.0.0.1"), QString(),
         QStringLiteral("Aucune adresse d'expéditeur n'est indiquée : indiquez-la dans les Options.")},
    };
    for (const auto& c : cases) {
        MailSettings s = settings(25);
        s.smtpServer = c.server;
        s.senderAddress = c.sender;
        // A login would otherwise ask the keyring, then the user, for a password.
        s.login = QStringLiteral("tester");
        // A fresh dialog for each case, so nothing carries over from the case before.
        MailDialog dialog(s, capture(), french);
        dialog.show();
        const DialogParts parts(dialog);
        parts.captureName->setText(QStringLiteral("ecran"));
        parts.recipients->setText(QStringLiteral("a@x.org"));
        parts.sendButton->click();
        // click() returns with this box still open, so it is found among the dialog's children by
        // name rather than answered.
        auto* box = dialog.findChild<QMessageBox*>(QStringLiteral("mailSettingsMissing"));
        ASSERT_NE(box, nullptr) << c.text.toStdString();
        EXPECT_TRUE(box->isVisible());
        EXPECT_EQ(box->text(), c.text);
        // No password prompt was created, although a login is set.
        EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("passwordPrompt")), nullptr);
        EXPECT_FALSE(dialog.isSending());
        EXPECT_TRUE(parts.sendButton->isEnabled());
        EXPECT_TRUE(leftovers().isEmpty());
    }
}

TEST_F(MailDialogTest, LayoutAndTextsInFrenchAndFromTheLanguage) {
    MailDialog dialog(settings(25), capture(), french);
    const DialogParts parts(dialog);
    EXPECT_EQ(dialog.objectName(), QStringLiteral("mailDialog"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Glanzer"));
    EXPECT_TRUE(dialog.windowFlags() & Qt::Tool);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dialog.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(parts.captureNameLabel->text(), QStringLiteral("Nom de la capture :"));
    EXPECT_EQ(parts.recipientsLabel->text(), QStringLiteral("Destinataire (A) :"));
    EXPECT_EQ(parts.subjectLabel->text(), QStringLiteral("Objet :"));
    EXPECT_EQ(parts.sendButton->text(), QStringLiteral("Envoyer"));
    EXPECT_EQ(parts.cancelButton->text(), QStringLiteral("Annuler"));
    EXPECT_TRUE(parts.captureName->text().isEmpty());
    EXPECT_TRUE(parts.body->toPlainText().isEmpty());
    // Top to bottom inside the frame, the buttons below it, "Envoyer" on the left.
    dialog.show();
    // Positions are only meaningful once the dialog has been shown and laid out, so they are
    // compared after it is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_LT(parts.captureName->y(), parts.recipients->y());
    EXPECT_LT(parts.recipients->y(), parts.subject->y());
    EXPECT_LT(parts.subject->y(), parts.body->y());
    EXPECT_GE(parts.sendButton->y(), parts.fields->geometry().bottom());
    EXPECT_LT(parts.sendButton->x(), parts.cancelButton->x());
    EXPECT_EQ(parts.body->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(parts.body->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);

    // A language file in the fixture's temporary directory: an [English] section with CRLF lines
    // mapping keys to texts, loaded and handed to a second dialog.
    const QString file = tmp.filePath(QStringLiteral("glanzerlang.ini"));
    QFile language(file);
    ASSERT_TRUE(language.open(QIODevice::WriteOnly));
    language.write(
        "[English]\r\nF121=Cancel\r\nF133=Capture name:\r\nF134=To:\r\nF135=Subject:\r\nF136=Send\r\n"
        "F137=Fill in the fields!\r\n");
    language.close();
    LanguageTexts texts(file);
    texts.load();
    MailDialog english(settings(25), capture(), texts);
    const DialogParts englishParts(english);
    EXPECT_EQ(englishParts.cancelButton->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(englishParts.captureNameLabel->text(), QStringLiteral("Capture name:"));
    EXPECT_EQ(englishParts.recipientsLabel->text(), QStringLiteral("To:"));
    EXPECT_EQ(englishParts.subjectLabel->text(), QStringLiteral("Subject:"));
    EXPECT_EQ(englishParts.sendButton->text(), QStringLiteral("Send"));
    MessageBoxAnswer watch;
    watch.arm();
    // All three checked fields are empty, so the F137 text appears instead of a send.
    englishParts.sendButton->click();
    // The box is modal and answered from a timer, so the test spins the event loop until the
    // watcher has seen it.
    ASSERT_TRUE(spinUntil([&] { return watch.seen > 0; }, 10000));
    EXPECT_EQ(watch.text, QStringLiteral("Fill in the fields!"));
}

TEST_F(MailDialogTest, AllThreeFieldsEmptyWarnsAndSendsNothing) {
    SmtpSink sink;
    MailDialog dialog(settings(sink.port()), capture(), french);
    const DialogParts parts(dialog);
    dialog.show();
    // Only recipient, subject and body take part in the empty check.
    parts.captureName->setText(QStringLiteral("ecran")); // not part of the check
    MessageBoxAnswer watch;
    watch.arm();
    parts.sendButton->click();
    ASSERT_TRUE(spinUntil([&] { return watch.seen > 0; }, 10000));
    EXPECT_EQ(watch.text, QStringLiteral("Entrer les options !"));
    EXPECT_EQ(watch.title, QStringLiteral("Glanzer"));
    EXPECT_EQ(watch.icon, QMessageBox::Warning);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(MailDialogTest, OnlyABodyStillSendsAndTheServersRefusalIsShownWithTheFieldsKept) {
    SmtpSink sink;
    MailDialog dialog(settings(sink.port()), capture(), french);
    const DialogParts parts(dialog);
    dialog.show();
    parts.captureName->setText(QStringLiteral("ecran"));
    // The body alone passes the empty check, so a send starts and meets the peer's refusal.
    parts.body->setPlainText(QStringLiteral("seulement le corps"));
    MessageBoxAnswer watch;
    watch.arm();
    parts.sendButton->click();
    ASSERT_TRUE(spinUntil([&] { return watch.seen > 0; }, 30000));
    EXPECT_EQ(watch.text, QStringLiteral("503- Erreur lors de l'envoi de l'en-tête du mail."));
    EXPECT_EQ(watch.icon, QMessageBox::Critical);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(parts.captureName->text(), QStringLiteral("ecran"));
    EXPECT_EQ(parts.body->toPlainText(), QStringLiteral("seulement le corps"));
    EXPECT_TRUE(parts.sendButton->isEnabled());
    EXPECT_TRUE(leftovers().isEmpty());
    // The refused message was never stored.
    EXPECT_EQ(sink.count(), 0);
}

TEST_F(MailDialogTest, AnnulerEndsARunningSendAtOnceAndTheDialogStays) {
    // Silent for longer than the test may wait: only "Annuler" can end this send.
    ScriptedServer server(QStringLiteral("silent"));
    auto* dialog = new MailDialog(settings(server.port(), 60s), capture(), french);
    QPointer<MailDialog> guard(dialog);
    const DialogParts parts(*dialog);
    dialog->show();
    parts.captureName->setText(QStringLiteral("ecran"));
    parts.recipients->setText(QStringLiteral("a@x"));
    // Looks in as soon as the send has begun, from inside its wait, and cancels it.
    bool cancelled = false;
    QTimer during;
    during.setInterval(10);
    // Ticks every 10 ms but does nothing until the send button is disabled, which marks the start
    // of the send. The cancelled flag makes it act just once.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (cancelled || parts.sendButton->isEnabled())
            return;
        // Closing is refused while the send runs, yet Annuler stays usable.
        EXPECT_FALSE(dialog->close());
        EXPECT_TRUE(parts.cancelButton->isEnabled());
        // Signs of life while the server says nothing.
        EXPECT_EQ(dialog->cursor().shape(), Qt::BusyCursor);
        EXPECT_EQ(parts.cancelButton->cursor().shape(), Qt::ArrowCursor);
        // Every field is read-only during the send, so its text cannot change mid-send.
        EXPECT_TRUE(parts.captureName->isReadOnly() && parts.recipients->isReadOnly() &&
                    parts.subject->isReadOnly() && parts.body->isReadOnly());
        EXPECT_EQ(parts.status->text(), QStringLiteral("Connexion…"));
        cancelled = true;
        // Clicked from inside the running send, while the peer is still silent.
        parts.cancelButton->click();
    });
    during.start();
    MessageBoxAnswer watch;
    watch.arm();
    parts.sendButton->click();
    ASSERT_TRUE(spinUntil([&] { return watch.seen > 0; }, 30000));
    during.stop();
    EXPECT_TRUE(cancelled);
    // Only the cancellation notice appears, with no error box for the dropped connection after it.
    EXPECT_EQ(watch.seen, 1);
    EXPECT_EQ(watch.text, QStringLiteral("L'envoi a été annulé."));
    EXPECT_EQ(watch.icon, QMessageBox::Information);
    // The connection is gone, and with the send the attachment.
    EXPECT_TRUE(spinUntil([&] { return server.hasEnded(); }, 5000));
    EXPECT_TRUE(leftovers().isEmpty());
    ASSERT_FALSE(guard.isNull());
    EXPECT_TRUE(dialog->isVisible());
    // After cancelling, the dialog returns to editing: fields kept and writable, buttons enabled,
    // normal cursor and an empty status line.
    EXPECT_EQ(parts.recipients->text(), QStringLiteral("a@x"));
    EXPECT_TRUE(parts.sendButton->isEnabled());
    EXPECT_TRUE(parts.cancelButton->isEnabled());
    EXPECT_FALSE(parts.recipients->isReadOnly());
    EXPECT_NE(dialog->cursor().shape(), Qt::BusyCursor);
    EXPECT_TRUE(parts.status->text().isEmpty());
    // With no send running, Annuler now closes the dialog, and the deferred-delete pass destroys
    // it.
    parts.cancelButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(MailDialogTest, SendingClosesTheDialogAndTheMailArrives) {
    SmtpSink sink;
    auto* dialog = new MailDialog(settings(sink.port()), capture(), french);
    QPointer<MailDialog> guard(dialog);
    const DialogParts parts(*dialog);
    dialog->show();
    parts.captureName->setText(QStringLiteral("ecran"));
    parts.recipients->setText(QStringLiteral("a@x.org"));
    parts.subject->setText(QStringLiteral("Voilà l'écran"));
    parts.body->setPlainText(QStringLiteral("Bonjour"));
    parts.sendButton->click();
    // click() returns while the send is still under way, so the test must spin until the dialog
    // has closed.
    EXPECT_TRUE(dialog->isSending());
    ASSERT_TRUE(spinUntil([&] { return guard.isNull() || !dialog->isVisible(); }, 30000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    const QJsonObject m = sink.message(1);
    EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("moi@example.org"));
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Voilà l'écran"));
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"a@x.org"}));
    // The second part is named after the capture name with ".jpg" added.
    EXPECT_EQ(m["parts"].toArray().at(1).toObject()["filename"].toString(), QStringLiteral("ecran.jpg"));
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_EQ(sink.count(), 1);
}

TEST_F(MailDialogTest, TheStatusLineCountsTheBytesSentUpToTheEnd) {
    // A server that reads the message at 2 MiB/s, and a picture JPEG cannot shrink much: a
    // message of some megabytes, more than the system's socket buffers take at once (the
    // kernel lets a loopback send buffer grow to 4 MiB).
    ScriptedServer server(QStringLiteral("reader_2mib"));
    // Replaced before the dialog is built, and the capture lambda reads it at call time. Each
    // pixel's colour comes from arithmetic on x and y, so neighbouring pixels differ and the JPEG
    // stays large.
    picture = QImage(2000, 1500, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y,
                             qRgb((x * 7919 + y * 104729) % 251, (x * y * 31) % 253, (x ^ (y * 13)) % 255));
    auto* dialog = new MailDialog(settings(server.port()), capture(), french);
    QPointer<MailDialog> guard(dialog);
    const DialogParts parts(*dialog);
    dialog->show();
    parts.captureName->setText(QStringLiteral("ecran"));
    parts.recipients->setText(QStringLiteral("a@x"));
    QStringList seen;
    QTimer watch;
    watch.setInterval(5);
    // Every 5 ms while the dialog is visible, records the status text whenever it differs from the
    // last one recorded. Repeats are therefore dropped and only changes kept.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // What shows while the send runs.
        if (guard.isNull() || !dialog->isVisible())
            return;
        if (seen.isEmpty() || seen.back() != parts.status->text())
            seen << parts.status->text();
    });
    watch.start();
    // The status line the dialog closes with.
    QString atClose;
    // Installed on the dialog, so it sees the Close event the dialog receives when the send
    // finishes.
    StatusAtClose filter(parts.status, atClose);
    dialog->installEventFilter(&filter);
    parts.sendButton->click();
    ASSERT_TRUE(spinUntil([&] { return guard.isNull() || !dialog->isVisible(); }, 60000));
    watch.stop();
    // The dialog closes showing "Terminé".
    EXPECT_EQ(atClose, QStringLiteral("Terminé"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());

    // At least the connecting text and two progress texts must have been caught; the list is
    // printed on failure.
    ASSERT_GE(seen.size(), 3) << seen.join(u'|').toStdString();
    EXPECT_EQ(seen.front(), QStringLiteral("Connexion…"));
    // "Envoi… p % (n octets sur total)", p and n growing, some between nothing and all.
    const QRegularExpression progress(QStringLiteral("^Envoi… (\\d+) % \\((\\d+) octets sur (\\d+)\\)$"));
    qint64 lastSent = -1;
    int between = 0;
    // Every entry after the first must be a progress line, so the closing text is expected to be
    // caught only by the filter, never by the timer.
    for (const QString& text : seen.mid(1)) {
        const QRegularExpressionMatch m = progress.match(text);
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const qint64 sent = m.captured(2).toLongLong();
        const qint64 total = m.captured(3).toLongLong();
        // Consecutive identical texts were already dropped, so each recorded line must carry a
        // larger byte count than the one before.
        EXPECT_GT(sent, lastSent);
        // The percentage is integer division: 1048576 bytes sent of 4194304 gives 104857600 /
        // 4194304 = 25.
        EXPECT_EQ(m.captured(1).toLongLong(), sent * 100 / total);
        // Counts the lines taken after some bytes went but before all of them did.
        between += sent > 0 && sent < total ? 1 : 0;
        lastSent = sent;
    }
    EXPECT_GT(between, 0) << seen.join(u'|').toStdString();
}

// The modal window open now, when it has this name.
template <typename Window> Window* modalNamed(const char* name) {
    // Null when no modal window is active, when it is of another type, or when it has another
    // object name.
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    return window != nullptr && window->objectName() == QLatin1String(name) ? window : nullptr;
}

TEST_F(MailDialogTest, TheMessageSavedAfterARefusalIsTheOneThatWent) {
    // The server takes the whole message, then refuses it.
    ScriptedServer server(QStringLiteral("end552_multiline"));
    auto* dialog = new MailDialog(settings(server.port()), capture(), french);
    const DialogParts parts(*dialog);
    dialog->show();
    parts.captureName->setText(QStringLiteral("ecran"));
    parts.recipients->setText(QStringLiteral("a@x"));
    parts.subject->setText(QStringLiteral("Objet"));
    parts.body->setPlainText(QStringLiteral("Bonjour"));
    parts.sendButton->click();
    QMessageBox* error = nullptr;
    // The assignment inside the lambda leaves error pointing at the box once it has shown.
    ASSERT_TRUE(spinUntil([&] { return (error = modalNamed<QMessageBox>("sendError")) != nullptr; }, 30000));
    EXPECT_EQ(error->text(), QStringLiteral("552- Erreur lors de l'envoie du contenu du mail."));
    // The error box carries an extra button for saving the message.
    auto* save = error->findChild<QPushButton*>(QStringLiteral("saveMessageButton"));
    ASSERT_NE(save, nullptr);
    save->click();
    QFileDialog* files = nullptr;
    ASSERT_TRUE(
        spinUntil([&] { return (files = modalNamed<QFileDialog>("saveMessageDialog")) != nullptr; }, 10000));
    const QString path = tmp.filePath(QStringLiteral("kept.eml"));
    files->selectFile(path);
    // QFileDialog declares accept() protected; calling it through QDialog reaches the same
    // override and accepts the chosen file.
    static_cast<QDialog*>(files)->accept();
    // Saving happens from the event loop, so the test waits until the file exists.
    ASSERT_TRUE(spinUntil([&] { return QFile::exists(path); }, 10000));

    QFile kept(path);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The message lines the server read, up to the line that ends the data.
    QStringList received;
    // Transcript lines starting with "D: " are the data lines the peer read; the prefix is
    // stripped.
    for (const QString& line : server.transcript())
        if (line.startsWith(u"D: "))
            received << line.mid(3);
    ASSERT_FALSE(received.isEmpty());
    // The file read as Latin-1 must equal those lines joined by CRLF, with no line break after the
    // last one.
    EXPECT_EQ(QString::fromLatin1(kept.readAll()), received.join(QStringLiteral("\r\n")));
    dialog->close();
}

class MainWindowMail : public MailFixture {
protected:
    void SetUp() override {
        MailFixture::SetUp();
        // The store's file is removed before and after each test, so every test starts with no
        // stored settings and leaves none behind.
        QFile::remove(SettingsStore::defaultFilePath());
    }
    void TearDown() override {
        QFile::remove(SettingsStore::defaultFilePath());
        MailFixture::TearDown();
    }
};

TEST_F(MainWindowMail, TheMailButtonOpensOneDialogOnlyWithACapture) {
    {
        // The store lives in its own scope, so it is gone before the window loads the settings.
        SettingsStore reg;
        reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        reg.write(QStringLiteral("MailSMTP"), QStringLiteral("smtp.example.org"));
        reg.write(QStringLiteral("MailEnvoiDe"), QStringLiteral("moi@example.org"));
    }
    MainWindow window(createBackends());
    window.load();
    QAction* mailButton = window.findChild<QAction*>(QStringLiteral("mailButton"));
    ASSERT_NE(mailButton, nullptr);
    const auto openDialog = [&] { return window.findChild<MailDialog*>(QStringLiteral("mailDialog")); };

    // With no current capture the button opens nothing.
    mailButton->trigger();
    EXPECT_EQ(openDialog(), nullptr);

    window.currentCapture().set(picture);
    mailButton->trigger();
    MailDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    // Server and sender come from the store; with no port stored the port is 25.
    EXPECT_EQ(dialog->settings().smtpServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(dialog->settings().senderAddress, QStringLiteral("moi@example.org"));
    EXPECT_EQ(dialog->settings().port, 25);
    // Triggering again keeps the one open dialog and adds none.
    mailButton->trigger();
    EXPECT_EQ(window.findChildren<MailDialog*>().size(), 1);
    EXPECT_EQ(openDialog(), dialog);

    // Cancelled, the dialog goes; the next one opens empty.
    DialogParts(*dialog).subject->setText(QStringLiteral("Voilà l'écran"));
    DialogParts(*dialog).cancelButton->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Cancelling closes the dialog, and the deferred-delete pass removes it from the window.
    EXPECT_EQ(openDialog(), nullptr);
    mailButton->trigger();
    ASSERT_NE(openDialog(), nullptr);
    EXPECT_TRUE(DialogParts(*openDialog()).subject->text().isEmpty());
}

TEST_F(MainWindowMail, OkInTheOptionsGivesTheOpenDialogTheNewServerAndSender) {
    // Nothing stored at start: the first server comes from the options.
    MainWindow window(createBackends());
    window.load();
    window.currentCapture().set(picture);
    window.findChild<QAction*>(QStringLiteral("mailButton"))->trigger();
    QPointer<MailDialog> dialog = window.findChild<MailDialog*>(QStringLiteral("mailDialog"));
    ASSERT_FALSE(dialog.isNull());
    // Nothing is stored, so the dialog starts with an empty server.
    EXPECT_EQ(dialog->settings().smtpServer, QString());

    window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();
    QPointer<QWidget> options = window.findChild<QWidget*>(QStringLiteral("optionsDialog"));
    ASSERT_FALSE(options.isNull());
    options->findChild<QLineEdit*>(QStringLiteral("smtpServerField"))
        ->setText(QStringLiteral("smtp.example.org"));
    options->findChild<QLineEdit*>(QStringLiteral("senderField"))->setText(QStringLiteral("moi@example.org"));
    options->findChild<QLineEdit*>(QStringLiteral("smtpPortField"))->setText(QStringLiteral("2525"));
    options->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    // OK may hide or delete the options dialog, so the wait accepts either.
    ASSERT_TRUE(spinUntil([&] { return options.isNull() || !options->isVisible(); }, 10000));

    ASSERT_FALSE(dialog.isNull());
    // The dialog that was already open gets the new values in place, and the window's own mail
    // settings do as well.
    EXPECT_EQ(dialog->settings().smtpServer, QStringLiteral("smtp.example.org"));
    EXPECT_EQ(dialog->settings().senderAddress, QStringLiteral("moi@example.org"));
    EXPECT_EQ(dialog->settings().port, 2525);
    EXPECT_EQ(window.mailSettings().port, 2525);
}

TEST_F(MainWindowMail, QuittingDuringASendAsksAndEndsTheSendAndTheProgramAtOnce) {
    // Silent for longer than the test may wait: only quitting can end these sends.
    ScriptedServer server(QStringLiteral("silent"));
    {
        SettingsStore reg;
        reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        // The keys come from Settings' constants, and the port is the silent peer's.
        reg.write(Settings::mailSmtp, QStringLiteral("127.0.0.1"));
        reg.write(Settings::mailPort, QString::number(server.port()));
        reg.write(Settings::mailEnvoiDe, QStringLiteral("moi@example.org"));
    }
    MainWindow window(createBackends());
    window.load();
    window.show();
    window.currentCapture().set(picture);
    window.findChild<QAction*>(QStringLiteral("mailButton"))->trigger();
    QPointer<MailDialog> dialog = window.findChild<MailDialog*>(QStringLiteral("mailDialog"));
    ASSERT_FALSE(dialog.isNull());
    const DialogParts parts(*dialog);
    parts.captureName->setText(QStringLiteral("ecran"));
    parts.recipients->setText(QStringLiteral("a@x"));

    // First "no": nothing changes, the send goes on. Then "yes": it ends, and so does the program.
    QList<QMessageBox::StandardButton> answers = {QMessageBox::Cancel, QMessageBox::Ok};
    QStringList asked;
    bool stillSendingAfterNo = false;
    QTimer during;
    during.setInterval(20);
    // Every 20 ms while a send runs, triggers quit and answers the first visible box with the next
    // planned answer.
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (dialog.isNull() || !dialog->isSending() || answers.isEmpty())
            return;
        // Checked on the tick after the first answer: the send, the dialog and the window are all
        // expected to be still there.
        if (asked.size() == 1)
            stillSendingAfterNo = dialog->isSending() && dialog->isVisible() && window.isVisible();
        window.findChild<QAction*>(QStringLiteral("quitAction"))->trigger();
        // The question opens at once and answers by signal.
        for (QMessageBox* box : window.findChildren<QMessageBox*>())
            if (box->isVisible()) {
                asked << box->objectName() + u':' + box->text();
                box->button(answers.takeFirst())->click();
                break;
            }
    });
    during.start();
    // The test expects this watcher to have seen no box by the end.
    MessageBoxAnswer unexpected;
    parts.sendButton->click();
    // The window hides once the second answer ends the program.
    ASSERT_TRUE(spinUntil([&] { return !window.isVisible(); }, 30000));
    during.stop();

    // The same confirmation, under the same object name, was asked both times.
    EXPECT_EQ(asked, QStringList({"stopSendConfirmation:Un mail est en cours d'envoi. Voulez-vous arrêter "
                                  "l'envoi et quitter ?",
                                  "stopSendConfirmation:Un mail est en cours d'envoi. Voulez-vous arrêter "
                                  "l'envoi et quitter ?"}));
    EXPECT_TRUE(stillSendingAfterNo);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(unexpected.seen, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The dialog went with the window, and the peer saw its connection end.
    EXPECT_TRUE(dialog.isNull());
    EXPECT_TRUE(spinUntil([&] { return server.hasEnded(); }, 5000));
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
}

} // namespace
