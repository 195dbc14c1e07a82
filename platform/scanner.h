#pragma once

#include "platform/scanner_image.h"

#include <QString>

#include <memory>

class QWidget;

// The scanner library, over SANE. It keeps the operations and status codes of the
// acquisition library the capture code drives: select a source once, then for each
// capture open it, prepare and start a transfer, wait for it while the event loop runs,
// take the pages one by one, write each as a bitmap and close.
//
// One library per program: FTW_Init ties it to the main window and it lives as long as
// that window. Every operation called before FTW_Init, or after the window is gone, fails.
namespace Scanner {

// FTW_SelectDS results.
inline constexpr long selectOk = 0;
inline constexpr long selectCancelled = 0x1000000C;
inline constexpr long selectFailed = 0x1000000D;

// An acquired page. Released when the handle goes (GlobalFree or scope end).
using ImageHandle = std::unique_ptr<Image>;

// Initialises SANE for the window `owner` (dialogs are centred on it). `mode` is
// accepted for the caller's sake and has no meaning here. Zero on success.
long FTW_Init(QWidget* owner, int mode);

// Lists the SANE devices in a modal dialog and keeps the one chosen for the program's
// life. selectOk, selectCancelled when the user cancels, selectFailed when SANE fails or
// finds no device.
long FTW_SelectDS();

// Opens the chosen device (the first SANE finds when none was chosen) and applies the
// settings last chosen for it. Non-zero when open.
long FTW_Open();

// Prepares a transfer on the open device. Non-zero when ready.
long FTW_Acq_Init();

// Starts the acquisition. With `showInterface` the device's settings dialog comes first
// (source, mode, resolution; its Cancel cancels the acquisition); otherwise the first page
// starts at once. While a page is read a progress dialog with a Cancel button shows and
// the event loop keeps running. Non-zero when started.
long FTW_Acq_Go(bool showInterface, int reserved);

// Non-zero while the first page is still coming; the caller lets events run between
// calls. When it returns 0, `status` is 0 when a page is ready, non-zero when the
// acquisition was cancelled or failed.
long FTW_MustWait(long& status);

// Delivers the next page in `image` and sets `morePages` when a document feeder may hold
// another. Waits, with the event loop running, for a page still being read. Non-zero
// when a page was delivered; zero when there is none left or the scan failed.
long FTW_Acq_GetImage(ImageHandle& image, long& morePages);

// Writes `image` as a 24-bit bottom-up BMP at `path`, replacing the file only once it is
// complete. Zero on success.
long FTW_BMP_SaveImage(const ImageHandle& image, const QString& path);

// Ends any transfer and closes the device.
void FTW_Close();

// Releases an image's memory.
void GlobalFree(ImageHandle image);

} // namespace Scanner
