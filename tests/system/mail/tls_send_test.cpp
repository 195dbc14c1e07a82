// The send dialog against aiosmtpd with TLS and AUTH, its certificates from a test authority the
// system trusts for this process only (with_test_ca.sh), and the desktop's secret store: none
// here (the send asks for the password), gnome-keyring under with_keyring.sh (Keyring.*).
#include "app/backends.h"
#include "app/mail_connection.h"
#include "app/main_window.h"
#include "app/options_dialog.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "mail/mail_dialog.h"
#include "platform/backend_factories.h"
#include "platform/secret_store.h"
#include "viewer/current_capture.h"

#include "tests/support/test_env.h"
#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QFile>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSslCertificate>
#include <QTimer>

#include <gtest/gtest.h>

#include <map>

using namespace glanzer;

namespace {

using TestTools::spinUntil;

// The login and password match the account the test server accepts; the password is also what the
// prompt handlers type and what the keyring test stores.
const QString python = QStringLiteral("/usr/bin/python3");
const QString login = QStringLiteral("tester");
const QString password = QStringLiteral("s3cret-Pa55");

// Joins the certificate directory with a set name: the tests use "trusted", "other" and "third",
// each holding a server.pem and a server.key.
QString certificates(const char* which) {
    return qEnvironmentVariable("GLANZER_MAIL_CERTS") + u'/' + QLatin1String(which);
}

// smtp_tls_server.py: aiosmtpd with STARTTLS or implicit TLS, AUTH PLAIN and LOGIN for
// tester / s3cret-Pa55; one JSON line per accepted message.
class TlsServer {
public:
    // Starts the server with its mode, the chosen certificate set and a Maildir inside this
    // object's temporary folder, followed by any extra arguments. It then polls stdout for the
    // READY line and throws if the process exits or 15 s pass with the port still 0.
    TlsServer(const QString& mode, const char* certificateSet, const QStringList& more = {}) {
        const QString dir = certificates(certificateSet);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(python, QStringList{TestEnv::sourceDir() +
                                                QStringLiteral("/tests/system/mail/smtp_tls_server.py"),
                                            QStringLiteral("--mode"), mode, QStringLiteral("--cert"),
                                            dir + QStringLiteral("/server.pem"), QStringLiteral("--key"),
                                            dir + QStringLiteral("/server.key"), QStringLiteral("--maildir"),
                                            m_folder.filePath(QStringLiteral("Maildir"))} +
                                    more);
        // The comma operator runs readLines before each test of m_port, so the READY line is
        // parsed during the wait itself.
        if (!spinUntil([&] { return readLines(), m_port != 0 || m_process.state() == QProcess::NotRunning; },
                       15000) ||
            m_port == 0)
            throw std::runtime_error("the TLS test server did not start");
    }
    // terminate asks for a clean exit first; kill follows only if the server is still up after 5
    // s.
    ~TlsServer() {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    quint16 port() const { return m_port; }
    // The n-th message (from 1), waited for up to 10 s.
    QJsonObject message(int n) {
        // When fewer than n messages arrive within 10 s, an empty object is returned, so the
        // caller's field checks fail instead of reading out of range.
        spinUntil([&] { return readLines(), int(m_messages.size()) >= n; }, 10000);
        return int(m_messages.size()) >= n ? m_messages[size_t(n - 1)] : QJsonObject();
    }
    // Unlike message, count does not wait: it reports only what has been read so far.
    int count() {
        readLines();
        return int(m_messages.size());
    }
    // The verb of every command line the server has read so far, in order.
    QStringList commands() {
        readLines();
        return m_commands;
    }

private:
    // Consumes complete lines only; a partial line stays buffered for the next call. "READY n"
    // sets the port from after its six-character prefix, "COMMAND v" appends v, and a line
    // starting with '{' is parsed as one accepted message. Any other line is dropped.
    void readLines() {
        while (m_process.canReadLine()) {
            const QByteArray line = m_process.readLine().trimmed();
            if (line.startsWith("READY "))
                m_port = quint16(line.mid(6).toUInt());
            else if (line.startsWith("COMMAND "))
                m_commands << QString::fromLatin1(line.mid(8));
            else if (line.startsWith('{'))
                m_messages.push_back(QJsonDocument::fromJson(line).object());
        }
    }

    // The folder is created under the build directory and removed together with the server object.
    QTemporaryDir m_folder{TestEnv::binDir() + QStringLiteral("/mail-tls-XXXXXX")};
    QProcess m_process;
    quint16 m_port = 0;
    std::vector<QJsonObject> m_messages;
    QStringList m_commands;
};

// Handles each modal window as it shows: by its object name, the test says what to do with it.
// Every window seen is kept as "name: text".
class ModalHandler {
public:
    using Action = std::function<void(QWidget&)>;
    // Polls every 20 ms on the event loop, so windows are handled only while the test spins the
    // loop or a modal's own loop runs.
    explicit ModalHandler(std::map<QString, Action> actions)
        : m_actions(std::move(actions)) {
        m_timer.setInterval(20);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { handle(); });
        m_timer.start();
    }
    const QStringList& seen() const { return m_seen; }
    // Matching "name:" rather than the bare name keeps "sendError" from matching a longer object
    // name that starts with it.
    bool sawName(const QString& name) const {
        return std::any_of(m_seen.begin(), m_seen.end(),
                           [&](const QString& s) { return s.startsWith(name + u':'); });
    }

private:
    // Records each new modal as "objectName: text", where text is a message box's text, an input
    // dialog's label, or empty for other windows. It then runs the action registered for that
    // name. Without one, a message box gets its Ok button clicked, or is rejected if it has none,
    // and any other window is closed.
    void handle() {
        QWidget* modal = QApplication::activeModalWidget();
        // Each window is handled once: one that stays up a moment after its answer is left alone.
        if (modal == nullptr || m_handled.contains(modal))
            return;
        // The entries are QPointers, so a deleted window's entry goes null and cannot match a new
        // window.
        m_handled << modal;
        QString text;
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            text = box->text();
        else if (auto* ask = qobject_cast<QInputDialog*>(modal))
            text = ask->labelText();
        m_seen << modal->objectName() + QStringLiteral(": ") + text;
        const auto action = m_actions.find(modal->objectName());
        if (action != m_actions.end())
            action->second(*modal);
        else if (auto* box = qobject_cast<QMessageBox*>(modal))
            box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
        else
            modal->close();
    }

    std::map<QString, Action> m_actions;
    QStringList m_seen;
    QTimer m_timer;
    QList<QPointer<QWidget>> m_handled;
};

// Answers the password question with `typed`.
ModalHandler::Action typePassword(const QString& typed) {
    // The window named passwordPrompt is taken to be a QInputDialog; the typed text is captured by
    // copy, so the action outlives the caller's string.
    return [typed](QWidget& modal) {
        auto& ask = static_cast<QInputDialog&>(modal);
        ask.setTextValue(typed);
        ask.accept();
    };
}

// A missing button fails the check and rejects the dialog, so the send ends instead of waiting for
// an answer.
ModalHandler::Action clickButton(const char* name) {
    return [name](QWidget& modal) {
        auto* button = modal.findChild<QPushButton*>(QLatin1String(name));
        EXPECT_NE(button, nullptr) << name;
        if (button != nullptr)
            button->click();
        else
            static_cast<QDialog&>(modal).reject();
    };
}

// Each test points TMPDIR at its own empty folder, so leftovers() lists exactly what the send left
// behind; TearDown writes back the earlier value.
class TlsSend : public ::testing::Test {
protected:
    void SetUp() override {
        // A plain 320x200 picture: the checks compare only the size of the JPEG that comes back.
        picture = QImage(320, 200, QImage::Format_RGB32);
        picture.fill(qRgb(30, 120, 200));
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    // No password is set, so the send must get it from the secret store or from the prompt. The 10
    // s idle timeout bounds how long a stalled session can last.
    MailSettings settingsFor(quint16 port, MailSecurity security) const {
        MailSettings s;
        s.smtpServer = QStringLiteral("127.0.0.1");
        s.senderAddress = QStringLiteral("moi@example.org");
        s.port = port;
        s.security = security;
        s.login = login;
        s.idleTimeout = std::chrono::seconds(10);
        return s;
    }

    // Fills the dialog, presses "Envoyer" and waits until the dialog is gone or shows its error.
    // True when the dialog closed (the server took the mail).
    bool send(MailDialog* dialog, ModalHandler& modals, const QString& name = QStringLiteral("x")) {
        QPointer<MailDialog> guard(dialog);
        dialog->show();
        dialog->findChild<QLineEdit*>(QStringLiteral("captureNameField"))->setText(name);
        dialog->findChild<QLineEdit*>(QStringLiteral("recipientsField"))
            ->setText(QStringLiteral("ami@example.net"));
        dialog->findChild<QLineEdit*>(QStringLiteral("subjectField"))->setText(QStringLiteral("Capture"));
        // Counting earlier errors lets a second send in the same dialog wait for its own error
        // rather than stop at the first one.
        const int errorsBefore = int(modals.seen().filter(QStringLiteral("sendError:")).size());
        dialog->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();
        spinUntil(
            [&] {
                // Deferred deletions are delivered explicitly, since plain event processing does
                // not run them and the guard would otherwise never go null.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                // A send ends when the dialog is deleted, or when a new error was seen, the dialog
                // has stopped sending, and no modal window is still up.
                return guard.isNull() ||
                       (modals.seen().filter(QStringLiteral("sendError:")).size() > errorsBefore &&
                        !dialog->isSending() && QApplication::activeModalWidget() == nullptr);
            },
            30000);
        // True only when the dialog is gone; after an error it stays open with its fields.
        return guard.isNull();
    }

    // The checks every accepted message passes, read by Python's email package.
    void expectWellFormed(const QJsonObject& m, const QString& attachmentName) const {
        // Every accepted mail needs a date, a Message-ID in the sender's domain, no parser
        // defects, and two parts, the second being a JPEG attachment with the given name and the
        // picture's size.
        EXPECT_FALSE(m["date"].toString().isEmpty());
        EXPECT_TRUE(m["message_id"].toString().endsWith(QStringLiteral("@example.org>")))
            << m["message_id"].toString().toStdString();
        EXPECT_EQ(m["defects"].toArray(), QJsonArray());
        const QJsonArray parts = m["parts"].toArray();
        ASSERT_EQ(parts.size(), 2);
        const QJsonObject attachment = parts[1].toObject();
        EXPECT_EQ(attachment["filename"].toString(), attachmentName);
        EXPECT_EQ(attachment["content_type"].toString(), QStringLiteral("image/jpeg"));
        const QImage received =
            QImage::fromData(QByteArray::fromBase64(attachment["payload"].toString().toLatin1()), "JPEG");
        EXPECT_EQ(received.size(), picture.size());
    }

    QStringList leftovers() const {
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }

    QImage picture;
    QTemporaryDir tmp;
    QByteArray savedTmp;
    const LanguageTexts texts;
    // No secret service answers in this process: every read fails, with QtKeychain's text.
    std::unique_ptr<SecretStore> secrets = makeKeychainSecretStore();
};

// Checks the path where the store fails and then the prompt is used. Exactly two windows must
// appear: the store error, dismissed with Ok by default, and then the prompt, answered with the
// right password.
TEST_F(TlsSend, StartTlsOnAChosenPortWithAuthPlainAfterTheStoreFailedAndThePasswordWasAsked) {
    TlsServer server(QStringLiteral("starttls"), "trusted");
    auto* dialog = new MailDialog(
        settingsFor(server.port(), MailSecurity::StartTls), [&] { return picture; }, texts);
    dialog->setSecretStore(secrets.get());
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
    ASSERT_TRUE(send(dialog, modals)) << modals.seen().join(u'\n').toStdString();
    ASSERT_EQ(modals.seen().size(), 2) << modals.seen().join(u'\n').toStdString();
    // The fixed French prefix with its name is 74 characters, so the length check that follows
    // needs at least 7 characters of the keychain's own reason after it.
    EXPECT_TRUE(modals.seen()[0].startsWith(
        QStringLiteral("secretStoreError: Le mot de passe n'a pas pu être lu dans le trousseau :\r\n")));
    // QtKeychain's own reason follows.
    EXPECT_GT(modals.seen()[0].size(), 80);
    EXPECT_EQ(
        modals.seen()[1],
        QStringLiteral("passwordPrompt: Mot de passe de tester sur 127.0.0.1 (pour cet envoi seulement) :"));

    // The server was started without --mechanisms, and the client chose PLAIN.
    const QJsonObject m = server.message(1);
    EXPECT_EQ(m["mechanism"].toString(), QStringLiteral("PLAIN"));
    EXPECT_EQ(m["login"].toString(), login);
    EXPECT_TRUE(m["tls"].toBool());
    expectWellFormed(m, QStringLiteral("x.jpg"));
    // Nothing the send wrote to TMPDIR may remain after it succeeds.
    EXPECT_TRUE(leftovers().isEmpty());
}

// Implicit TLS with only LOGIN offered, and no secret store set, so the prompt is asked at once.
// The accented capture name must come back as the attachment's filename with ".jpg" appended.
TEST_F(TlsSend, ImplicitTlsWithAuthLoginAndANameOutsideAscii) {
    TlsServer server(QStringLiteral("smtps"), "trusted",
                     {QStringLiteral("--mechanisms"), QStringLiteral("LOGIN")});
    auto* dialog = new MailDialog(
        settingsFor(server.port(), MailSecurity::ImplicitTls), [&] { return picture; }, texts);
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
    ASSERT_TRUE(send(dialog, modals, QStringLiteral("Écran d'été")))
        << modals.seen().join(u'\n').toStdString();
    const QJsonObject m = server.message(1);
    EXPECT_EQ(m["mechanism"].toString(), QStringLiteral("LOGIN"));
    EXPECT_TRUE(m["tls"].toBool());
    expectWellFormed(m, QStringLiteral("Écran d'été.jpg"));
}

// A refused login must show an error naming the server and the login, offer the save button, and
// leave the dialog open with the recipient still filled in. No mail may arrive and nothing may be
// left in TMPDIR.
TEST_F(TlsSend, AWrongPasswordNamesTheLoginAndTheErrorOffersToSaveTheMessage) {
    TlsServer server(QStringLiteral("starttls"), "trusted");
    auto* dialog = new MailDialog(
        settingsFor(server.port(), MailSecurity::StartTls), [&] { return picture; }, texts);
    QPointer<MailDialog> guard(dialog);
    bool offersToSave = false;
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(QStringLiteral("wrong"))},
                         {QStringLiteral("sendError"), [&](QWidget& modal) {
                              offersToSave = modal.findChild<QPushButton*>(
                                                 QStringLiteral("saveMessageButton")) != nullptr;
                              // This handler clicks Ok directly and so relies on the error box
                              // having an Ok button.
                              static_cast<QMessageBox&>(modal).button(QMessageBox::Ok)->click();
                          }}});
    EXPECT_FALSE(send(dialog, modals));
    EXPECT_TRUE(modals.seen().contains(QStringLiteral(
        "sendError: Le serveur SMTP \"127.0.0.1\" a refusé l'identifiant \"tester\" ou son mot de passe.")))
        << modals.seen().join(u'\n').toStdString();
    EXPECT_TRUE(offersToSave);
    // The checks below use the raw dialog pointer, so they must not run if the dialog is already
    // gone.
    ASSERT_FALSE(guard.isNull());
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("recipientsField"))->text(),
              QStringLiteral("ami@example.net"));
    EXPECT_EQ(server.count(), 0);
    EXPECT_TRUE(leftovers().isEmpty());
    // The failed send left the dialog open, so the test closes it.
    dialog->close();
}

// In "plain" mode the server offers no STARTTLS, so a StartTls send must fail with this message
// and deliver nothing.
TEST_F(TlsSend, AServerWithoutStartTlsIsRefusedBeforeThePasswordGoes) {
    TlsServer server(QStringLiteral("plain"), "trusted");
    auto* dialog = new MailDialog(
        settingsFor(server.port(), MailSecurity::StartTls), [&] { return picture; }, texts);
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
    EXPECT_FALSE(send(dialog, modals));
    EXPECT_TRUE(modals.seen().contains(QStringLiteral(
        "sendError: Le serveur SMTP \"127.0.0.1\" ne propose pas STARTTLS : rien n'a été envoyé.")))
        << modals.seen().join(u'\n').toStdString();
    EXPECT_EQ(server.count(), 0);
    dialog->close();
}

// Three phases. First the "other" certificate is refused, and the trust button emits
// certificateTrusted. Next the same dialog sends again and succeeds. Last, a new server on the
// same host with the "third" certificate is refused, and its own fingerprint is shown.
TEST_F(TlsSend, AnUntrustedCertificateIsRefusedUntilTrustedAndAnotherOneIsRefusedAgain) {
    // The fingerprint is the SHA-256 of the first certificate in the set's server.pem, or empty if
    // there is none. With toHex(':').toUpper() it becomes the "AB:CD:…" form the error shows.
    const auto fingerprint = [](const char* set) {
        const QList<QSslCertificate> chain =
            QSslCertificate::fromPath(certificates(set) + QStringLiteral("/server.pem"));
        return chain.isEmpty() ? QByteArray() : chain.front().digest(QCryptographicHash::Sha256);
    };
    MailSettings settings;
    {
        TlsServer server(QStringLiteral("starttls"), "other");
        // The settings live outside the block so the last phase keeps the trust learned here,
        // while the first server stops at the block's end.
        settings = settingsFor(server.port(), MailSecurity::StartTls);
        auto* dialog = new MailDialog(
            settings, [&] { return picture; }, texts);
        std::optional<TrustedCertificate> trusted;
        QObject::connect(dialog, &MailDialog::certificateTrusted,
                         [&](const TrustedCertificate& certificate) { trusted = certificate; });
        ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)},
                             {QStringLiteral("sendError"), clickButton("trustCertificateButton")}});
        EXPECT_FALSE(send(dialog, modals));
        const QString error = modals.seen().filter(QStringLiteral("sendError:")).join(QString());
        EXPECT_TRUE(error.startsWith(
            QStringLiteral("sendError: Le certificat du serveur SMTP \"127.0.0.1\" n'est pas reconnu :\r\n")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Sujet : CN=localhost"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Émetteur : CN=Test Mail CA"))) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringLiteral("Empreinte SHA-256 : ") +
                                   QString::fromLatin1(fingerprint("other").toHex(':').toUpper())))
            << error.toStdString();
        EXPECT_EQ(server.count(), 0);
        ASSERT_TRUE(trusted.has_value());
        EXPECT_EQ(trusted->server, QStringLiteral("127.0.0.1"));
        EXPECT_EQ(trusted->sha256, fingerprint("other"));
        // Copied so the last phase's new dialog starts out trusting the "other" certificate.
        settings.trustedCertificate = trusted;

        // The next send, in the same dialog, goes through.
        EXPECT_TRUE(send(dialog, modals)) << modals.seen().join(u'\n').toStdString();
        // This message is from the second send, the only one the server accepted.
        EXPECT_EQ(server.message(1)["login"].toString(), login);
    }
    // A server on the same name with another certificate is refused again.
    TlsServer server(QStringLiteral("starttls"), "third");
    // Only the port changes: the host and the trusted fingerprint stay, so the mismatch comes from
    // the new certificate alone.
    settings.port = server.port();
    auto* dialog = new MailDialog(
        settings, [&] { return picture; }, texts);
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
    EXPECT_FALSE(send(dialog, modals));
    EXPECT_TRUE(modals.seen()
                    .filter(QStringLiteral("sendError:"))
                    .join(QString())
                    .contains(QString::fromLatin1(fingerprint("third").toHex(':').toUpper())))
        << modals.seen().join(u'\n').toStdString();
    EXPECT_EQ(server.count(), 0);
    dialog->close();
}

TEST_F(TlsSend, ACertificateForAnotherHostNameIsRefused) {
    // The certificate names 127.0.0.1 and localhost; the server is reached as 127.0.0.2.
    TlsServer server(QStringLiteral("smtps"), "trusted",
                     {QStringLiteral("--host"), QStringLiteral("127.0.0.2")});
    MailSettings settings = settingsFor(server.port(), MailSecurity::ImplicitTls);
    settings.smtpServer = QStringLiteral("127.0.0.2");
    auto* dialog = new MailDialog(
        settings, [&] { return picture; }, texts);
    ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
    EXPECT_FALSE(send(dialog, modals));
    const QString error = modals.seen().filter(QStringLiteral("sendError:")).join(QString());
    EXPECT_TRUE(error.contains(QStringLiteral("n'est pas reconnu"))) << error.toStdString();
    // The error must carry the TLS layer's own reason, which mentions the host name.
    EXPECT_TRUE(error.contains(QStringLiteral("host name"))) << error.toStdString();
    EXPECT_EQ(server.count(), 0);
    EXPECT_TRUE(leftovers().isEmpty());
    dialog->close();
}

// The program's own main window: its Options, then its send dialog, twice in one run.
TEST_F(TlsSend, MailSettingsStoredWithOkAreUsedByTheNextSend) {
    // Both servers run before the window opens; the second one must stay silent until the port is
    // changed.
    TlsServer first(QStringLiteral("starttls"), "trusted");
    TlsServer second(QStringLiteral("starttls"), "trusted");
    // Removing the settings file leaves only the values written below; it is removed again when
    // the test ends.
    QFile::remove(SettingsStore::defaultFilePath());
    {
        // Scoped so this store is gone before the window loads the settings.
        SettingsStore reg;
        reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        // Only the server and the sender are written here; the port, the security and the login
        // come from the Options dialog.
        reg.write(Settings::mailSmtp, QStringLiteral("127.0.0.1"));
        reg.write(Settings::mailEnvoiDe, QStringLiteral("moi@example.org"));
    }
    MainWindow window(createBackends());
    window.load();
    window.show();
    // The mail dialog needs a current capture to attach.
    window.currentCapture().set(picture);

    // Options: the port, STARTTLS only when asked, and the login; then "Ok".
    const auto chooseInOptions = [&](quint16 port, bool startTls) {
        window.findChild<QAction*>(QStringLiteral("optionsAction"))->trigger();
        // Looked up by object name after the action ran; an OptionsDialog that was never created
        // fails the check below.
        QPointer<OptionsDialog> options = window.findChild<OptionsDialog*>(QStringLiteral("optionsDialog"));
        ASSERT_FALSE(options.isNull());
        options->findChild<QLineEdit*>(QStringLiteral("smtpPortField"))->setText(QString::number(port));
        if (startTls)
            options->findChild<QComboBox*>(QStringLiteral("smtpSecurityList"))->setCurrentIndex(1);
        options->findChild<QLineEdit*>(QStringLiteral("smtpLoginField"))->setText(login);
        // With no actions registered, any window that Ok raises is recorded and dismissed, and the
        // check expects none.
        ModalHandler modals({});
        options->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        // Ok may either hide or delete the dialog, so both count as closed.
        ASSERT_TRUE(spinUntil([&] { return options.isNull() || !options->isVisible(); }, 15000));
        EXPECT_TRUE(modals.seen().isEmpty()) << modals.seen().join(u'\n').toStdString();
    };
    const auto sendFromTheWindow = [&] {
        window.findChild<QAction*>(QStringLiteral("mailButton"))->trigger();
        auto* dialog = window.findChild<MailDialog*>(QStringLiteral("mailDialog"));
        EXPECT_NE(dialog, nullptr);
        ModalHandler modals({{QStringLiteral("passwordPrompt"), typePassword(password)}});
        // The short-circuit keeps send from running when no dialog was found.
        return dialog != nullptr && send(dialog, modals);
    };

    chooseInOptions(first.port(), true);
    ASSERT_TRUE(sendFromTheWindow());
    const QJsonObject m = first.message(1);
    EXPECT_TRUE(m["tls"].toBool());
    EXPECT_EQ(m["login"].toString(), login);
    const QStringList commands = first.commands();
    // For "EHLO STARTTLS EHLO AUTH MAIL …" this gives STARTTLS at 1 and AUTH at 3: the login
    // happened only after TLS began.
    const qsizetype startTls = commands.indexOf(QStringLiteral("STARTTLS"));
    const qsizetype auth = commands.indexOf(QStringLiteral("AUTH"));
    EXPECT_GE(startTls, 0) << commands.join(u' ').toStdString();
    EXPECT_GT(auth, startTls) << commands.join(u' ').toStdString();
    EXPECT_EQ(commands.mid(0, 2), QStringList({"EHLO", "STARTTLS"})) << commands.join(u' ').toStdString();

    // Another port: the next send goes there, and the first server hears nothing more.
    chooseInOptions(second.port(), false);
    ASSERT_TRUE(sendFromTheWindow());
    EXPECT_EQ(second.message(1)["login"].toString(), login);
    // The first server must still hold one mail and one MAIL command, and the second exactly one,
    // so the new port took over completely.
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(first.commands().count(QStringLiteral("MAIL")), 1) << first.commands().join(u' ').toStdString();
    EXPECT_EQ(second.commands().count(QStringLiteral("MAIL")), 1)
        << second.commands().join(u' ').toStdString();
    QFile::remove(SettingsStore::defaultFilePath());
}

// Under with_keyring.sh: gnome-keyring answers on the session bus.
TEST_F(TlsSend, KeyringHoldsThePasswordTypedInTheOptionsAndTheSendReadsIt) {
    // Runs under with_keyring.sh, where gnome-keyring answers on the session bus.
    TlsServer server(QStringLiteral("starttls"), "trusted");
    // The test's own store file under the config folder, read back below to check what was written
    // to disk.
    const QString registry = TestEnv::configHome() + QStringLiteral("/glanzer/registry.ini");
    SettingsStore store(registry);
    store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
    {
        auto* options = new OptionsDialog(store, texts);
        QPointer<OptionsDialog> guard(options);
        options->setSecretStore(secrets.get());
        options->show();
        options->findChild<QLineEdit*>(QStringLiteral("smtpServerField"))
            ->setText(QStringLiteral("127.0.0.1"));
        options->findChild<QLineEdit*>(QStringLiteral("senderField"))
            ->setText(QStringLiteral("moi@example.org"));
        options->findChild<QLineEdit*>(QStringLiteral("smtpPortField"))
            ->setText(QString::number(server.port()));
        options->findChild<QComboBox*>(QStringLiteral("smtpSecurityList"))->setCurrentIndex(1);
        options->findChild<QLineEdit*>(QStringLiteral("smtpLoginField"))->setText(login);
        options->findChild<QLineEdit*>(QStringLiteral("smtpPasswordField"))->setText(password);
        ModalHandler modals({});
        // Ok should put the password in the keyring and everything else in the file; any window
        // raised along the way fails the check below.
        options->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        ASSERT_TRUE(spinUntil(
            [&] {
                // As in send, deferred deletions are delivered so the guard can go null.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                return guard.isNull();
            },
            15000))
            << modals.seen().join(u'\n').toStdString();
        EXPECT_TRUE(modals.seen().isEmpty()) << modals.seen().join(u'\n').toStdString();
    }
    QFile file(registry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    // The login is in the file, but the password is in it neither as plain text nor as base64.
    EXPECT_TRUE(stored.contains("MailIdentifiant=tester")) << stored.toStdString();
    EXPECT_FALSE(stored.contains(password.toUtf8()));
    EXPECT_FALSE(stored.contains(password.toUtf8().toBase64()));

    // gnome-keyring's own tool finds it under the program's name.
    QProcess lookup;
    lookup.start(QStringLiteral("secret-tool"),
                 {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Glanzer"),
                  QStringLiteral("user"), QStringLiteral("tester@127.0.0.1")});
    ASSERT_TRUE(lookup.waitForFinished(15000));
    EXPECT_EQ(lookup.readAllStandardOutput(), password.toUtf8())
        << lookup.readAllStandardError().toStdString();

    // The send reads it: no question.
    auto* dialog = new MailDialog(
        MailConnection::read(store), [&] { return picture; }, texts);
    dialog->setSecretStore(secrets.get());
    ModalHandler modals({});
    EXPECT_TRUE(send(dialog, modals)) << modals.seen().join(u'\n').toStdString();
    EXPECT_TRUE(modals.seen().isEmpty()) << modals.seen().join(u'\n').toStdString();
    EXPECT_EQ(server.message(1)["login"].toString(), login);
}

} // namespace
