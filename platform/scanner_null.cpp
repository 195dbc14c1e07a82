/*
 * Supplies a ScannerDevice with no scanner behind it. Every step that could begin a capture
 * reports Failed, nextPage gives null, and the setters and close do nothing, so a capture ends at
 * its first step.
 */
#include "platform/backend_factories.h"
#include "platform/scanner.h"

namespace {

// No scanner at all: there is nothing to choose and nothing to open.
class NullScanner final : public ScannerDevice {
public:
    void setDialogTexts(const ScannerDialogTexts&) override {}
    ScannerResult chooseSource(QWidget*) override { return ScannerResult::Failed; }
    ScannerResult open() override { return ScannerResult::Failed; }
    ScannerResult prepare() override { return ScannerResult::Failed; }
    ScannerResult start(QWidget*, bool) override { return ScannerResult::Failed; }
    ScannerResult waitForFirstPage() override { return ScannerResult::Failed; }
    std::unique_ptr<ScannedPage> nextPage() override { return nullptr; }
    void close() override {}
};

} // namespace

// Each call gives a fresh device of its own that shares no state with any other.
std::unique_ptr<ScannerDevice> makeNullScanner() {
    return std::make_unique<NullScanner>();
}
