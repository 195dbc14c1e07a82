// The mail connection's settings: how they are written and read, and their part of the options
// dialog with QtKeychain refusing the password (no secret service on this bus).
#include "app/mail_connection.h"
#include "app/options_dialog.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "platform/backend_factories.h"
#include "platform/secret_store.h"

#include "tests/support/message_box_answer.h"
#include "tests/support/test_env.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Checks how the mail connection's settings are parsed, stored and read back, and how the
// connection part of the options dialog behaves when the keychain refuses the password. The first
// test round-trips ports, security modes and trusted certificates through MailConnection's static
// parse and store functions. The ConnectionOptions fixture opens an OptionsDialog over a freshly
// removed settings file, with a keychain secret store whose session bus address points nowhere.
// Its tests fill fields and press Ok through pressOk, which returns the message box the click
// produced. They then check the fields, the raw settings file read by stored(), and what
// MailConnection::read returns.
TEST(MailConnection, PortsSecuritiesAndTrustedCertificatesAsStored) {
    const struct {
        const char* text;
        std::optional<quint16> port;
    } ports[] = {{"", 25},     {"587", 587},        {" 465 ", 465}, {"1", 1},    {"65535", 65535},
                 {"0", {}},    {"65536", {}},       {"-25", {}},    {"abc", {}}, {"25a", {}},
                 {"0x19", {}}, {"99999999999", {}}, {"5 87", {}}};
    // An empty text gives the default 25 and surrounding spaces are accepted. Zero, anything above
    // 65535, signs, hex, inner spaces and trailing letters give no port; for example "65536" is
    // one past the largest quint16.
    for (const auto& c : ports)
        EXPECT_EQ(MailConnection::parsePort(QLatin1String(c.text)), c.port) << c.text;

    // Each of the three security values must come back unchanged after being stored and read.
    for (MailSecurity s : {MailSecurity::None, MailSecurity::StartTls, MailSecurity::ImplicitTls})
        EXPECT_EQ(MailConnection::securityFromStored(MailConnection::storedSecurity(s)), s);
    // Reading ignores letter case, and a word it does not know falls back to None instead of
    // failing.
    EXPECT_EQ(MailConnection::securityFromStored(QStringLiteral("STARTTLS")), MailSecurity::StartTls);
    EXPECT_EQ(MailConnection::securityFromStored(QStringLiteral("tls?")), MailSecurity::None);

    // The 32 bytes match the length of a SHA-256 digest, the field they fill.
    const TrustedCertificate trusted{QStringLiteral("smtp.example.org"), QByteArray(32, '\xab')};
    const auto back = MailConnection::certificateFromStored(MailConnection::storedCertificate(trusted));
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->server, trusted.server);
    EXPECT_EQ(back->sha256, trusted.sha256);
    // Each refused form must give nullopt: empty text, a server with no digest, a digest too
    // short, an empty server before a full-length digest, and a digest holding non-hex letters.
    for (const char* bad :
         {"", "smtp.example.org", "smtp.example.org abab",
          " "
          "abababababababababababababababababababababababababababababababab",
          "smtp.example.org zzababababababababababababababababababababababababababababababab"})
        EXPECT_FALSE(MailConnection::certificateFromStored(QLatin1String(bad)).has_value()) << bad;
}

class ConnectionOptions : public ::testing::Test {
protected:
    // The settings file is removed first so the dialog starts from defaults. The bus address is
    // set before the secret store and the dialog are made.
    void SetUp() override {
        QFile::remove(SettingsStore::defaultFilePath());
        store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        // QtKeychain finds no secret service on a bus that does not exist.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        secrets = makeKeychainSecretStore();
        dialog = new OptionsDialog(store, texts);
        dialog->setSecretStore(secrets.get());
        dialog->show();
    }
    void TearDown() override {
        // The dialog may already be deleted after an accepted Ok, in which case the QPointer is
        // null and there is nothing to close.
        if (dialog)
            dialog->close();
        QFile::remove(SettingsStore::defaultFilePath());
    }

    template <typename W> W* part(const char* name) const {
        // Finds a dialog child by object name; gives null when no child has that name.
        return dialog->findChild<W*>(QLatin1String(name));
    }
    // Presses "Ok" and lets the store answer; the box it shows, if any.
    MessageBoxAnswer pressOk() {
        MessageBoxAnswer watch;
        // The watch is armed before the click, so a box opened during the click can be recorded.
        watch.arm();
        part<QPushButton>("okButton")->click();
        // Waits up to 5 s for one of two outcomes: the dialog deleted, so the QPointer turned
        // null, or a box whose name the watch recorded.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull() || !watch.name.isEmpty(); }, 5000));
        // Flushes pending deleteLater calls so that a dialog which closed itself is really gone
        // before the caller checks the QPointer.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return watch;
    }
    QByteArray stored() const {
        QFile file(SettingsStore::defaultFilePath());
        // Gives empty bytes when the file does not exist yet, so contains() checks still work
        // before anything was saved.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SettingsStore store;
    const LanguageTexts texts;
    std::unique_ptr<SecretStore> secrets;
    // A QPointer turns null when the dialog is deleted, which tells an accepted Ok from a refused
    // one.
    QPointer<OptionsDialog> dialog;
};

TEST_F(ConnectionOptions, BadPortsAndLoginsAreRefusedWithTheFieldsKeptAndNothingStored) {
    // The defaults shown are port 25 and the first security entry, "Aucune".
    EXPECT_EQ(part<QLineEdit>("smtpPortField")->text(), QStringLiteral("25"));
    EXPECT_EQ(part<QComboBox>("smtpSecurityList")->currentText(), QStringLiteral("Aucune"));
    const struct {
        const char* port;
        QString login;
        QString error;
    } cases[] = {
        {"0", QString(), QStringLiteral("Le port doit être un nombre de 1 à 65535.")},
        {"65536", QString(), QStringLiteral("Le port doit être un nombre de 1 à 65535.")},
        {"smtp", QString(), QStringLiteral("Le port doit être un nombre de 1 à 65535.")},
        {"", QString(), QStringLiteral("Le port doit être un nombre de 1 à 65535.")},
        {"587", QStringLiteral("moi\tlà"),
         QStringLiteral("L'identifiant ne peut contenir de caractère de contrôle.")},
    };
    for (const auto& c : cases) {
        part<QLineEdit>("smtpPortField")->setText(QLatin1String(c.port));
        part<QLineEdit>("smtpLoginField")->setText(c.login);
        // Each bad case must be refused with a connectionError box. The dialog stays open and both
        // fields keep what was typed.
        const MessageBoxAnswer box = pressOk();
        EXPECT_EQ(box.name, QStringLiteral("connectionError")) << c.port;
        EXPECT_EQ(box.text, c.error) << c.port;
        ASSERT_FALSE(dialog.isNull());
        EXPECT_EQ(part<QLineEdit>("smtpPortField")->text(), QLatin1String(c.port));
        EXPECT_EQ(part<QLineEdit>("smtpLoginField")->text(), c.login);
        // No MailPort key means validation refuses the values before any of them is written.
        EXPECT_FALSE(stored().contains("MailPort")) << stored().toStdString();
    }
}

TEST_F(ConnectionOptions, TheClearTextWarningShowsForALoginWithoutSecurity) {
    auto* warning = part<QLabel>("clearTextWarning");
    EXPECT_FALSE(warning->isVisible());
    part<QLineEdit>("smtpLoginField")->setText(QStringLiteral("moi"));
    EXPECT_TRUE(warning->isVisible());
    EXPECT_EQ(warning->text(),
              QStringLiteral("Sans sécurité, le mot de passe circule en clair sur le réseau."));
    // Index 1 is a secured mode (the password test below stores starttls from it), which hides the
    // warning.
    part<QComboBox>("smtpSecurityList")->setCurrentIndex(1);
    EXPECT_FALSE(warning->isVisible());
    part<QComboBox>("smtpSecurityList")->setCurrentIndex(0);
    // The warning needs both a login and no security; back at index 0 with the login cleared it
    // stays hidden.
    part<QLineEdit>("smtpLoginField")->clear();
    EXPECT_FALSE(warning->isVisible());
}

TEST_F(ConnectionOptions, APasswordTheStoreRefusesIsToldWithItsReasonAndNeverWrittenElsewhere) {
    part<QLineEdit>("smtpServerField")->setText(QStringLiteral("smtp.example.org"));
    part<QLineEdit>("smtpPortField")->setText(QStringLiteral("587"));
    part<QComboBox>("smtpSecurityList")->setCurrentIndex(1);
    part<QLineEdit>("smtpLoginField")->setText(QStringLiteral("moi"));
    part<QLineEdit>("smtpPasswordField")->setText(QStringLiteral("s3cret-Pa55"));
    // With no secret service, the keychain refuses the password and the dialog reports it in a
    // passwordStoreError box.
    const MessageBoxAnswer box = pressOk();
    EXPECT_EQ(box.name, QStringLiteral("passwordStoreError"));
    EXPECT_TRUE(box.text.startsWith(
        QStringLiteral("Le mot de passe n'a pas pu être enregistré dans le trousseau :\r\n")))
        << box.text.toStdString();
    // QtKeychain's reason follows the sentence.
    EXPECT_GT(box.text.size(), 70) << box.text.toStdString();
    // After the refusal the dialog stays open, keeps the typed password and leaves Ok enabled for
    // another try.
    ASSERT_FALSE(dialog.isNull());
    EXPECT_EQ(part<QLineEdit>("smtpPasswordField")->text(), QStringLiteral("s3cret-Pa55"));
    EXPECT_TRUE(part<QPushButton>("okButton")->isEnabled());
    // The other values are kept; the password nowhere.
    const QByteArray settings = stored();
    EXPECT_TRUE(settings.contains("MailPort=587")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("MailSecurite=starttls")) << settings.toStdString();
    EXPECT_TRUE(settings.contains("MailIdentifiant=moi")) << settings.toStdString();
    EXPECT_FALSE(settings.contains("s3cret")) << settings.toStdString();
    // Reading the settings back gives the stored port and security and an empty password.
    const MailSettings read = MailConnection::read(store);
    EXPECT_EQ(read.port, 587);
    EXPECT_EQ(read.security, MailSecurity::StartTls);
    EXPECT_TRUE(read.password.isEmpty());
}

} // namespace
