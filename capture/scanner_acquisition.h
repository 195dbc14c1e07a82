#pragma once

#include "platform/scanner.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

class LanguageTexts;
class QWidget;

// What one capture from the scanner gave.
struct ScannerCapture {
    // False when the scanner could not be opened and readied: nothing else was tried.
    bool scannerReady = false;
    // The last page acquired; none when nothing was acquired or its file could not be
    // read back or removed.
    std::optional<QImage> picture;
};

// The scanner capture kind: choosing the scanner, and one capture from it through the
// temporary bitmap each page is written to. Every failure is told in a message box over
// `dialogParent`, in the selected language, under `messageTitle`.
class ScannerAcquisition {
public:
    ScannerAcquisition(ScannerDevice& device, const LanguageTexts& texts, QWidget* dialogParent,
                       QString messageTitle);

    // The scanner option was clicked: lets the user choose the scanner.
    void chooseSource();

    // One capture: opens the scanner, shows its settings dialog and writes each page it
    // delivers to the temporary bitmap; the last one written is read back and the file removed.
    ScannerCapture acquire();

private:
    // Acquires into pagePath(); every failure is told.
    void acquireToFile();
    // Empty when no private folder can be made.
    QString pagePath();
    // The dialogs' texts in the selected language, looked up anew at each use.
    ScannerDialogTexts dialogTexts() const;
    void tell(const QString& key, const QString& french);

    ScannerDevice& m_device;
    const LanguageTexts& m_texts;
    QWidget* m_dialogParent;
    QString m_messageTitle;
    // Made at the first capture, with the owner's rights only, and removed with this object;
    // never the program's folder, which may be read-only or hold a file of the user's with that
    // name.
    std::unique_ptr<QTemporaryDir> m_folder;
};
