// The scanner worker's words as the program reads them, from any bytes: frames are cut without
// reading past the input, each one comes back byte for byte when framed again, and a payload
// that decodes is the very payload its message encodes to.
#include "fuzz_support.h"

#include "scanner_worker/scanner_protocol.h"

#include <span>
#include <vector>

using namespace glanzer;

namespace {

using namespace ScannerProtocol;

template <class Decoded>
void checkCanonical(const std::optional<Decoded>& decoded, std::span<const std::uint8_t> payload) {
    if (!decoded)
        return;
    const std::vector<std::uint8_t> again = encode(*decoded);
    require(std::equal(again.begin(), again.end(), payload.begin(), payload.end()),
            "a payload that decodes is what its message encodes to");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const ReadResult r = readFrame(rest);
        if (r.status != ReadResult::Status::Frame) {
            require(r.consumed == 0, "nothing is taken from an input that holds no frame");
            break;
        }
        require(r.consumed >= 5 && r.consumed <= rest.size(), "a frame lies within the input");
        require(r.frame.payload.size() == r.consumed - 5 && r.frame.payload.size() <= maxPayload,
                "the payload is the frame less its length and kind");
        const std::vector<std::uint8_t> framed = frame(r.frame.kind, r.frame.payload);
        require(std::equal(framed.begin(), framed.end(), rest.begin(),
                           rest.begin() + static_cast<std::ptrdiff_t>(r.consumed)),
                "a frame comes back byte for byte");
        const std::span<const std::uint8_t> payload = r.frame.payload;
        checkCanonical(decodeDevices(payload), payload);
        checkCanonical(decodeSettings(payload), payload);
        checkCanonical(decodeValues(payload), payload);
        checkCanonical(decodeOpenRequest(payload), payload);
        if (const auto start = decodePageStart(payload)) {
            require(start->layout.valid() && start->lines >= 0, "a page that starts can be read");
            require(static_cast<std::uint64_t>(start->layout.bytesPerLine) *
                            static_cast<std::uint64_t>(start->lines) <=
                        maxPageBytes,
                    "a page that starts is no larger than a page may be");
            checkCanonical(start, payload);
        }
        if (const auto outcome = decodeOutcome(payload))
            checkCanonical(outcome, payload);
        rest = rest.subspan(r.consumed);
    }
    return 0;
}
