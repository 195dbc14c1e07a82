#pragma once

#include "lang/key_table.h"

#include <QDialog>
#include <QString>

namespace glanzer {

class Desktop;

// The About box's texts, in the user's language; French unless told otherwise.
struct AboutTexts {
    QString description = Lang::frenchText(Lang::TextKey::AboutDescription);
    QString webSite = Lang::frenchText(Lang::TextKey::WebSite);
    QString mail = Lang::frenchText(Lang::TextKey::MailAddress);
    QString systemInfo = Lang::frenchText(Lang::TextKey::SystemInfo);
    QString systemInfoUnavailable = Lang::frenchText(Lang::TextKey::SystemInfoUnavailable);
};

// The About box: the product's name and version, links to its maker, and a button that starts
// the system-information program. Shown without blocking the main window.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `productName` is the main window's product name, shown as the title; the links and the
    // system-information program go through `desktop`, which must outlive the box.
    AboutBox(const QString& productName, Desktop& desktop, QWidget* parent = nullptr,
             const AboutTexts& texts = {});

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Starts the system-information program; when there is none, or it cannot be started,
    // says so in a message box.
    void startSystemInfo();

    Desktop& m_desktop;
    QString m_systemInfoUnavailable;
};

} // namespace glanzer
