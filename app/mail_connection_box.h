#pragma once

#include "platform/settings_store.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace glanzer {

class LanguageTexts;
class SecretRequest;
class SecretStore;

// The mail connection's part of the options dialog: port, security, login and password, and a
// plain warning when the password would travel in the clear. The password goes to the secret
// store only; an empty password field keeps the stored one.
class MailConnectionBox : public QWidget {
    Q_OBJECT
public:
    explicit MailConnectionBox(QWidget* parent = nullptr);
    ~MailConnectionBox() override;

    void load(const SettingsStore& settings);
    void applyTexts(const LanguageTexts& texts);
    // Why the values cannot be stored, or an empty text.
    QString validationError(const LanguageTexts& texts) const;
    // Writes port, security and login; call after validationError() said nothing.
    void store(SettingsStore& settings) const;

    bool hasNewPassword() const;
    // Writes the typed password under the account of `server` and the login; `done` gets
    // the store's own text when it fails, an empty one on success.
    void storePassword(SecretStore& secrets, const QString& server, std::function<void(const QString&)> done);

private:
    void showClearTextWarning();

    QLabel* m_portLabel = nullptr;
    QLineEdit* m_portField = nullptr;
    QLabel* m_securityLabel = nullptr;
    QComboBox* m_securityList = nullptr;
    QLabel* m_loginLabel = nullptr;
    QLineEdit* m_loginField = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordField = nullptr;
    QLabel* m_clearTextWarning = nullptr;
    std::unique_ptr<SecretRequest> m_passwordWrite;
};

} // namespace glanzer
