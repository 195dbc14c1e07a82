#pragma once

#include "platform/settings_store.h"

#include <QDialog>

class Form1;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The options dialog: the key combination that starts a capture, and the mail settings.
// Modeless; it reads the stored values when created and stores the new ones on "Ok".
class Form3 : public QDialog {
    Q_OBJECT
public:
    explicit Form3(Form1& main);

    // Fills the controls from the settings (run once, when the dialog is created).
    void Form_Load();
    // Puts the current language's texts into the dialog; closes it when the file is at fault.
    void langage();
    // "Ok": stores the five values, puts the combination in force in the main window, closes.
    void Command1_Click();
    // "Annuler": closes; nothing is stored.
    void Command2_Click();

    SettingsStore sReg;

    QGroupBox* Frame1 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* Combo2 = nullptr;
    QLabel* Label3 = nullptr;
    QComboBox* Combo3 = nullptr;
    QGroupBox* Frame2 = nullptr;
    QLabel* Label4 = nullptr;
    QLineEdit* txtSMTP = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* txtMail = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

protected:
    // Each activation applies the language, which may have changed since the last one.
    bool event(QEvent* event) override;

private:
    Form1& m_main;
    bool m_languageFailed = false; // the error was shown: the dialog is on its way out
};
