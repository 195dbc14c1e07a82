#pragma once

#include "platform/settings_store.h"

#include <QDialog>

class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace glanzer {

class LanguageTexts;
class MailConnectionBox;
class SecretStore;
struct KeyCombination;

// The options dialog: the key combination that starts a capture, what a screen capture takes,
// and the mail settings.
// Modeless; it reads the stored values when created and stores the new ones on "Ok".
class OptionsDialog : public QDialog {
    Q_OBJECT
public:
    OptionsDialog(SettingsStore settings, const LanguageTexts& texts, QWidget* parent = nullptr);
    // Where the mail password goes; without one a typed password cannot be kept.
    void setSecretStore(SecretStore* secrets) { m_secrets = secrets; }

    // Puts `note` under the key combination, the rest of the dialog moving down to make room.
    void addBelowCombination(QWidget* note);
    // The desktop, not the program, binds the shortcut: the lists show the stored combination
    // and cannot be changed, since the program would not hear it.
    void setCombinationFromDesktop();

signals:
    // "Ok" stored the values; the combination is to be put in force at once.
    void combinationChosen(const KeyCombination& combination);
    // "Ok" stored the mail settings; the next send goes with them.
    void mailSettingsStored();

protected:
    // Each activation applies the language, which may have changed since the last one.
    bool event(QEvent* event) override;

private:
    void loadStoredValues();
    void applyTexts();
    void store();
    // A warning that opens without blocking and goes once read.
    void showWarning(const QString& text, const char* name);

    SettingsStore m_settings;
    const LanguageTexts& m_texts;
    bool m_languageFailed = false; // the error was shown: the dialog is on its way out

    QGridLayout* m_layout = nullptr;
    QGroupBox* m_keyFrame = nullptr;
    QLabel* m_keyLabel = nullptr;
    QComboBox* m_modifier1List = nullptr;
    QComboBox* m_modifier2List = nullptr;
    QComboBox* m_letterList = nullptr;
    QLabel* m_extentLabel = nullptr;
    QComboBox* m_extentList = nullptr; // in the order of ScreenExtent
    QGroupBox* m_mailFrame = nullptr;
    QLabel* m_serverLabel = nullptr;
    QLineEdit* m_serverField = nullptr;
    QLabel* m_senderLabel = nullptr;
    QLineEdit* m_senderField = nullptr;
    MailConnectionBox* m_connection = nullptr;
    SecretStore* m_secrets = nullptr;
    QPushButton* m_okButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
};

} // namespace glanzer
