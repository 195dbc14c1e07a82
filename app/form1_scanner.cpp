#include "app/form1.h"

#include "capture/scanner_messages.h"
#include "platform/scanner.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

// Scanner acquisition: choosing the source, and one acquisition into the temporary bitmap
// the capture tick loads.

namespace {

// Created on first use with the owner's rights only and removed at exit; never the
// program's folder, which may be read-only or hold a file of the user's with that name.
const QTemporaryDir& scannerFolder() {
    static const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/glanzer-XXXXXX"));
    return folder;
}

// A message box with an OK button only, under the program's name.
void tell(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("scannerMessage"));
    box.exec();
}

} // namespace

QString Form1::scannerTempFile() const {
    return QDir(scannerFolder().path()).filePath(QStringLiteral("Temp.bmp"));
}

void Form1::Option4_Click() {
    if (const auto message = ScannerMessages::forSelection(Scanner::FTW_SelectDS()))
        tell(this, replogiciel, LookUpText(message->key, message->french));
}

bool Form1::OpenScanner() {
    if (Scanner::FTW_Open() == 0) {
        const ScannerMessage m = ScannerMessages::openFailed();
        tell(this, replogiciel, LookUpText(m.key, m.french));
        return false;
    }
    if (Scanner::FTW_Acq_Init() == 0) {
        const ScannerMessage m = ScannerMessages::transferFailed();
        tell(this, replogiciel, LookUpText(m.key, m.french));
        Scanner::FTW_Close();
        return false;
    }
    return true;
}

bool Form1::AcquireToFile(bool showInterface) {
    // A bitmap left by an earlier acquisition must not pass for this one's.
    const QString path = scannerTempFile();
    QFile::remove(path);

    if (Scanner::FTW_Acq_Go(showInterface, 0) == 0) {
        const ScannerMessage m = ScannerMessages::transferFailed();
        tell(this, replogiciel, LookUpText(m.key, m.french));
        Scanner::FTW_Close();
        return false;
    }

    // Every change of the acquisition's state arrives as an event, so waiting for the next
    // one cannot miss the end.
    long status = 0;
    while (Scanner::FTW_MustWait(status) != 0)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (status != 0) {
        const ScannerMessage m = ScannerMessages::cancelled();
        tell(this, replogiciel, LookUpText(m.key, m.french));
        Scanner::FTW_Close();
        return false;
    }

    Scanner::ImageHandle image;
    long morePages = 0;
    while (Scanner::FTW_Acq_GetImage(image, morePages) != 0) {
        QCoreApplication::processEvents();
        if (Scanner::FTW_BMP_SaveImage(image, path) != 0)
            tell(this, replogiciel, ScannerMessages::diskFull());
        Scanner::GlobalFree(std::move(image));
        presencecapture = QStringLiteral("1");
        if (morePages == 0)
            break;
    }
    Scanner::FTW_Close();
    return true;
}
