#pragma once

#include "maker.h"

#include <QDialog>
#include <QString>

class Desktop;

// The About box's texts, in the user's language.
struct AboutTexts {
    QString description = QString::fromUtf16(Maker::description);
    QString webSite = QStringLiteral("Site Web : ");
    QString mail = QStringLiteral("E-Mail :  ");
    QString systemInfo = QStringLiteral("&Infos système...");
    QString systemInfoUnavailable =
        QStringLiteral("Les informations système ne sont pas disponibles actuellement");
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
