/*
 * Builds the options dialog's mail connection fields and moves their values between the widgets,
 * the settings store and the secret store. load() fills the fields and empties the password.
 * validationError() must pass before store() writes port, security and login, and storePassword()
 * sends a typed password on its own. The clear-text warning follows both the security list and the
 * login field through two connections, and keeps its room while hidden.
 */
#include "app/mail_connection_box.h"

#include "app/mail_connection.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "lang/list_width.h"
#include "mail/smtp_protocol.h"
#include "platform/secret_store.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace glanzer {

namespace {

// Sets the object name and hands the widget back, so it can be made, named and kept in one line.
template <typename W> W* named(W* widget, const char* name) {
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// The list's entries, in the order of MailSecurity.
constexpr MailSecurity securities[] = {MailSecurity::None, MailSecurity::StartTls, MailSecurity::ImplicitTls};

QString clearTextWarning() {
    return Lang::frenchText(Lang::TextKey::ClearTextWarning);
}

} // namespace

MailConnectionBox::MailConnectionBox(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mailConnectionBox"));
    m_portLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::Port), this), "smtpPortLabel");
    m_portField = named(new QLineEdit(this), "smtpPortField");
    // Room for five digits and a little more, with the field's frame.
    m_portField->setMaximumWidth(m_portField->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) +
                                 12);
    m_securityLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::Security), this), "smtpSecurityLabel");
    m_securityList = named(new QComboBox(this), "smtpSecurityList");
    m_securityList->addItems(
        {Lang::frenchText(Lang::TextKey::NoSecurity), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    widenToEntries(*m_securityList);
    m_loginLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::Login), this), "smtpLoginLabel");
    m_loginField = named(new QLineEdit(this), "smtpLoginField");
    m_passwordLabel = named(new QLabel(Lang::frenchText(Lang::TextKey::Password), this), "smtpPasswordLabel");
    m_passwordField = named(new QLineEdit(this), "smtpPasswordField");
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_clearTextWarning = named(new QLabel(clearTextWarning(), this), "clearTextWarning");
    m_clearTextWarning->setWordWrap(true);
    m_clearTextWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    // Its room stays when it hides: the dialog keeps its size as the security changes.
    QSizePolicy warningPolicy = m_clearTextWarning->sizePolicy();
    warningPolicy.setRetainSizeWhenHidden(true);
    m_clearTextWarning->setSizePolicy(warningPolicy);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 0, 0, 0);
    layout->addWidget(m_portLabel, 0, 0);
    layout->addWidget(m_portField, 0, 1);
    auto* security = new QHBoxLayout;
    security->addSpacing(8);
    security->addWidget(m_securityLabel);
    security->addWidget(m_securityList, 1);
    layout->addLayout(security, 0, 2);
    layout->addWidget(m_loginLabel, 1, 0);
    layout->addWidget(m_loginField, 1, 1, 1, 2);
    layout->addWidget(m_passwordLabel, 2, 0);
    layout->addWidget(m_passwordField, 2, 1, 1, 2);
    layout->addWidget(m_clearTextWarning, 3, 0, 1, 3);
    // Only the third column stretches, so the labels and the port field keep their own widths.
    layout->setColumnStretch(2, 1);
    connect(m_securityList, &QComboBox::currentIndexChanged, this, &MailConnectionBox::showClearTextWarning);
    connect(m_loginField, &QLineEdit::textChanged, this, &MailConnectionBox::showClearTextWarning);
}

MailConnectionBox::~MailConnectionBox() = default;

void MailConnectionBox::load(const SettingsStore& settings) {
    const MailSettings mail = MailConnection::read(settings);
    // The port is parsed again from the stored text rather than taken from mail.port, where a
    // stored value that is no port reads as 0; here it shows as 25 instead.
    m_portField->setText(
        QString::number(MailConnection::parsePort(settings.read(Settings::mailPort)).value_or(25)));
    // The list index is the position of the stored security in securities, whose order matches the
    // list's entries.
    m_securityList->setCurrentIndex(
        int(std::find(std::begin(securities), std::end(securities), mail.security) - std::begin(securities)));
    m_loginField->setText(mail.login);
    // An empty password field means the stored password stays, so the secret is never shown here.
    m_passwordField->clear();
    showClearTextWarning();
}

void MailConnectionBox::applyTexts(const LanguageTexts& texts) {
    m_portLabel->setText(texts.text(Lang::TextKey::Port));
    m_securityLabel->setText(texts.text(Lang::TextKey::Security));
    // Only the first entry is translated; the other two are protocol names shown as they are.
    m_securityList->setItemText(0, texts.text(Lang::TextKey::NoSecurity));
    widenToEntries(*m_securityList);
    m_loginLabel->setText(texts.text(Lang::TextKey::Login));
    m_passwordLabel->setText(texts.text(Lang::TextKey::Password));
    m_clearTextWarning->setText(texts.text(Lang::TextKey::ClearTextWarning));
}

void MailConnectionBox::showClearTextWarning() {
    // Shown when no security is chosen and a login is set: the password would then travel in clear
    // text.
    m_clearTextWarning->setVisible(m_securityList->currentIndex() == 0 && !m_loginField->text().isEmpty());
}

QString MailConnectionBox::validationError(const LanguageTexts& texts) const {
    // parsePort() takes a blank text as 25, so a blank field is refused separately and a port must
    // be typed; " " passes parsePort() but fails the second test.
    if (!MailConnection::parsePort(m_portField->text()) || m_portField->text().trimmed().isEmpty())
        return texts.text(Lang::TextKey::PortInvalid);
    if (Smtp::hasControlCharacter(m_loginField->text()))
        return texts.text(Lang::TextKey::LoginInvalid);
    return {};
}

void MailConnectionBox::store(SettingsStore& settings) const {
    // Relies on validationError() having accepted the port, so parsePort() has a value.
    settings.write(Settings::mailPort, QString::number(*MailConnection::parsePort(m_portField->text())));
    // std::max keeps an index of -1, a list with nothing chosen, on the first entry, no security.
    settings.write(Settings::mailSecurity,
                   MailConnection::storedSecurity(securities[std::max(0, m_securityList->currentIndex())]));
    settings.write(Settings::mailLogin, m_loginField->text());
}

bool MailConnectionBox::hasNewPassword() const {
    return !m_passwordField->text().isEmpty();
}

void MailConnectionBox::storePassword(SecretStore& secrets, const QString& server,
                                      std::function<void(const QString&)> done) {
    MailSettings account;
    account.smtpServer = server;
    account.login = m_loginField->text();
    // The returned request is kept in m_passwordWrite. The field is cleared only on success, so a
    // failed write leaves the typed password for another try; `done` gets an empty text on success
    // and the store's error otherwise.
    m_passwordWrite = secrets.write(passwordAccount(account), m_passwordField->text(),
                                    [this, done = std::move(done)](const SecretStore::Outcome& outcome) {
                                        if (outcome.succeeded)
                                            m_passwordField->clear();
                                        done(outcome.succeeded ? QString() : outcome.error);
                                    });
}

} // namespace glanzer
