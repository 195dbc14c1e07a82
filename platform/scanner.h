#pragma once

#include "platform/scanned_page.h"

#include <QString>

#include <memory>

class QWidget;

// How an operation of a scanner ended.
enum class ScannerResult {
    Done,
    // The user said no in one of the scanner's dialogs.
    Cancelled,
    // A page had begun when the scanner failed.
    Interrupted,
    Failed,
};

// The texts of the scanner's dialogs, in the user's language.
struct ScannerDialogTexts {
    QString sourceTitle = QStringLiteral("Sélectionner la source");
    QString vendor = QStringLiteral("Fabricant");
    QString model = QStringLiteral("Modèle");
    QString name = QStringLiteral("Nom");
    QString select = QStringLiteral("Sélectionner");
    QString cancel = QStringLiteral("Annuler");
    QString scan = QStringLiteral("Numériser");
    QString source = QStringLiteral("Source");
    QString mode = QStringLiteral("Mode");
    QString resolution = QStringLiteral("Résolution (ppp)");
    QString progressTitle = QStringLiteral("Acquisition");
    // "%1" stands for the page's number.
    QString pageProgress = QStringLiteral("Numérisation de la page %1…");
};

// A scanner. The source is chosen once; then each capture opens it, prepares and starts a
// transfer, waits for the first page, takes the pages one by one and closes it. Every wait
// lets the event loop run, so the program stays responsive while the scanner works.
class ScannerDevice {
public:
    virtual ~ScannerDevice() = default;

    // The texts of the dialogs opened from now on.
    virtual void setDialogTexts(const ScannerDialogTexts& texts) = 0;

    // Lists the scanners in a modal dialog over `dialogParent` and keeps the one chosen for
    // the device's life. Failed when there is none or the scanner layer fails.
    [[nodiscard]] virtual ScannerResult chooseSource(QWidget* dialogParent) = 0;

    // Opens the chosen scanner (the first one found when none was chosen) with the settings
    // last chosen for it. Failed while a transfer of the open scanner is under way.
    [[nodiscard]] virtual ScannerResult open() = 0;
    // Readies a transfer on the open scanner.
    [[nodiscard]] virtual ScannerResult prepare() = 0;
    // Starts the transfer. With `showSettings` the scanner's settings dialog comes first (its
    // Cancel cancels the acquisition); otherwise the first page starts at once. A progress
    // dialog with a Cancel button shows while a page is read. Dialogs open over `dialogParent`.
    [[nodiscard]] virtual ScannerResult start(QWidget* dialogParent, bool showSettings) = 0;
    // Waits until the first page is read. Cancelled when the user cancelled in the settings or
    // the progress dialog, Interrupted when the scanner failed while reading it, Failed when it
    // could not start.
    [[nodiscard]] virtual ScannerResult waitForFirstPage() = 0;
    // The next page, waiting for it while it is read; null when there is none left (a document
    // feeder holds several pages, anything else one), the user cancelled or the scan failed.
    [[nodiscard]] virtual std::unique_ptr<ScannedPage> nextPage() = 0;
    // Ends any transfer and closes the scanner.
    virtual void close() = 0;
};
