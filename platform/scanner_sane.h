#pragma once

#include "scanner_worker/scanner_protocol.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace glanzer {

namespace Scanner {

// The scanners SANE reaches, one call at a time, each waiting for the scanner. SANE is set up
// for as long as this object lives, so there is one at a time in a process; cancel() alone
// may be called from another thread, while a call waits.
class SaneScanners {
public:
    SaneScanners();
    ~SaneScanners();
    SaneScanners(const SaneScanners&) = delete;
    SaneScanners& operator=(const SaneScanners&) = delete;

    // Empty when there is none or SANE cannot be set up.
    std::vector<ScannerProtocol::Device> devices();

    // Opens `name` (the first device found when empty) and applies `values`; false when it
    // cannot be opened.
    bool open(const std::string& name, const ScannerProtocol::Values& values);
    // The settings offered before a scan (source, mode, resolution), where the device has them.
    std::vector<ScannerProtocol::Setting> settings();
    void apply(const ScannerProtocol::Values& values);

    enum class Start { Started, NoDocuments, Unreadable, Failed };
    // Starts the next page; its form in `page`. Unreadable pages (separate colour passes, an
    // unknown depth) are refused before the scanner starts where it tells so in advance.
    Start startPage(ScannerProtocol::PageStart& page);
    enum class Read { Data, End, Failed, Cancelled };
    // Reads some of the page into `into`; the count in `length`.
    Read read(std::span<std::uint8_t> into, std::size_t& length);
    // Whether the source is a document feeder, which holds several pages.
    bool feeder() const { return m_feeder; }
    // Stops the page under way; the read waiting returns Cancelled.
    void cancel();
    // Ends any page and closes the device.
    void close();

private:
    bool m_initialised = false;
    bool m_feeder = false;
    int m_pages = 0;
    std::atomic<void*> m_handle{nullptr};
    std::atomic<bool> m_cancelled{false};
    // Held while the device is cancelled or closed, so neither meets a handle the other freed.
    std::mutex m_closing;
};

} // namespace Scanner

} // namespace glanzer
