#include "app/mail_connection_box.h"

#include "app/mail_connection.h"
#include "app/settings.h"
#include "lang/language_texts.h"
#include "mail/smtp_protocol.h"
#include "platform/secret_store.h"
#include "platform/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

template <typename W> W* place(W* widget, const char* name, const QRect& where) {
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(where);
    return widget;
}

// The list's entries, in the order of MailSecurity.
constexpr MailSecurity securities[] = {MailSecurity::None, MailSecurity::StartTls, MailSecurity::ImplicitTls};

QString clearTextWarning() {
    return QStringLiteral("Sans sécurité, le mot de passe circule en clair sur le réseau.");
}

} // namespace

MailConnectionBox::MailConnectionBox(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("mailConnectionBox"));
    m_portLabel =
        place(new QLabel(QStringLiteral("Port :"), this), "smtpPortLabel", Twips::rect(120, 60, 735, 255));
    m_portField = place(new QLineEdit(this), "smtpPortField", Twips::rect(840, 0, 735, 315));
    m_securityLabel = place(new QLabel(QStringLiteral("Sécurité :"), this), "smtpSecurityLabel",
                            Twips::rect(1740, 60, 1035, 255));
    m_securityList = place(new QComboBox(this), "smtpSecurityList", Twips::rect(2760, 0, 1575, 315));
    m_securityList->addItems(
        {QStringLiteral("Aucune"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    m_loginLabel = place(new QLabel(QStringLiteral("Identifiant :"), this), "smtpLoginLabel",
                         Twips::rect(120, 480, 1455, 255));
    m_loginField = place(new QLineEdit(this), "smtpLoginField", Twips::rect(1560, 420, 2775, 315));
    m_passwordLabel = place(new QLabel(QStringLiteral("Mot de passe :"), this), "smtpPasswordLabel",
                            Twips::rect(120, 900, 1455, 255));
    m_passwordField = place(new QLineEdit(this), "smtpPasswordField", Twips::rect(1560, 840, 2775, 315));
    m_passwordField->setEchoMode(QLineEdit::Password);
    m_clearTextWarning =
        place(new QLabel(clearTextWarning(), this), "clearTextWarning", Twips::rect(120, 1230, 4215, 495));
    m_clearTextWarning->setWordWrap(true);
    m_clearTextWarning->setStyleSheet(QStringLiteral("color: #b00000;"));
    connect(m_securityList, &QComboBox::currentIndexChanged, this, &MailConnectionBox::showClearTextWarning);
    connect(m_loginField, &QLineEdit::textChanged, this, &MailConnectionBox::showClearTextWarning);
}

MailConnectionBox::~MailConnectionBox() = default;

void MailConnectionBox::load(const SettingsStore& settings) {
    const MailSettings mail = MailConnection::read(settings);
    m_portField->setText(
        QString::number(MailConnection::parsePort(settings.read(Settings::mailPort)).value_or(25)));
    m_securityList->setCurrentIndex(
        int(std::find(std::begin(securities), std::end(securities), mail.security) - std::begin(securities)));
    m_loginField->setText(mail.login);
    m_passwordField->clear();
    showClearTextWarning();
}

void MailConnectionBox::applyTexts(const LanguageTexts& texts) {
    m_portLabel->setText(texts.lookUp(QStringLiteral("F180"), QStringLiteral("Port :")));
    m_securityLabel->setText(texts.lookUp(QStringLiteral("F181"), QStringLiteral("Sécurité :")));
    m_securityList->setItemText(0, texts.lookUp(QStringLiteral("F182"), QStringLiteral("Aucune")));
    m_loginLabel->setText(texts.lookUp(QStringLiteral("F183"), QStringLiteral("Identifiant :")));
    m_passwordLabel->setText(texts.lookUp(QStringLiteral("F184"), QStringLiteral("Mot de passe :")));
    m_clearTextWarning->setText(
        texts.lookUp(QStringLiteral("F185"),
                     QStringLiteral("Sans sécurité, le mot de passe circule en clair sur le réseau.")));
}

void MailConnectionBox::showClearTextWarning() {
    m_clearTextWarning->setVisible(m_securityList->currentIndex() == 0 && !m_loginField->text().isEmpty());
}

QString MailConnectionBox::validationError(const LanguageTexts& texts) const {
    if (!MailConnection::parsePort(m_portField->text()) || m_portField->text().trimmed().isEmpty())
        return texts.lookUp(QStringLiteral("F186"),
                            QStringLiteral("Le port doit être un nombre de 1 à 65535."));
    if (Smtp::hasControlCharacter(m_loginField->text()))
        return texts.lookUp(QStringLiteral("F187"),
                            QStringLiteral("L'identifiant ne peut contenir de caractère de contrôle."));
    return {};
}

void MailConnectionBox::store(SettingsStore& settings) const {
    settings.write(Settings::mailPort, QString::number(*MailConnection::parsePort(m_portField->text())));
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
    m_passwordWrite = secrets.write(passwordAccount(account), m_passwordField->text(),
                                    [this, done = std::move(done)](const SecretStore::Outcome& outcome) {
                                        if (outcome.succeeded)
                                            m_passwordField->clear();
                                        done(outcome.succeeded ? QString() : outcome.error);
                                    });
}
