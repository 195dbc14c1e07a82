#pragma once

#include <QDialog>
#include <QUrl>

#include <array>
#include <optional>

class LinkLabel;
class QFrame;
class Desktop;
class QLabel;
class QPushButton;

// The About box: the product's name and version, links to its maker, and a button that starts
// the system-information program. Shown without blocking the main window.
class frmAbout : public QDialog {
    Q_OBJECT
public:
    // `productName` is the main window's product name, shown as the title.
    frmAbout(const QString& productName, Desktop& desktop, QWidget* parent = nullptr);

    // Starts the system-information program; when there is none, or it cannot be started,
    // says so in a message box.
    void StartSysInfo();

    // The text of `valueName` under `root`\`keyPath` in the settings store; none when the
    // value cannot be read (missing key or value, or too long for the lookup's buffer).
    static std::optional<QString> GetKeyValue(const QString& root, const QString& keyPath,
                                              const QString& valueName);

    // The maker's web site and the mail link, as the two links open them.
    static QUrl webSiteUrl();
    static QUrl mailUrl();

    QLabel* picIcon = nullptr;
    QLabel* lblTitle = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblDescription = nullptr;
    LinkLabel* Label6 = nullptr;
    LinkLabel* Label1 = nullptr;
    std::array<QFrame*, 2> Line1{};
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdSysInfo = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Desktop& m_desktop;
    void Label6_Click();
    void Label1_Click();
    void cmdSysInfo_Click();
};
