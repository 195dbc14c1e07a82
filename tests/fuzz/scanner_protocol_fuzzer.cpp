// The scanner worker's words as the program reads them, from any bytes: frames are cut without
// reading past the input, each one comes back byte for byte when framed again, and a payload
// that decodes is the very payload its message encodes to. Read as it arrives, in pieces of
// any size, the stream gives the same frames, page data landing in the page one piece after
// the other, and turns garbage where the whole input does.
#include "fuzz_support.h"

#include "scanner_worker/scanner_protocol.h"

#include <algorithm>
#include <memory>
#include <span>
#include <utility>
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

struct Cut {
    std::vector<std::pair<Kind, std::vector<std::uint8_t>>> frames;
    bool garbage = false;
};

// The input fed to a FrameReader in pieces whose sizes come from the input itself.
Cut readAsItArrives(std::span<const std::uint8_t> input, std::span<std::uint8_t> page) {
    std::size_t pageUsed = 0;
    FrameReader reader([&](std::size_t length) -> std::span<std::uint8_t> {
        require(length > 0 && length <= maxPayload, "page data comes in pieces of a frame's size");
        pageUsed += length;
        return page.subspan(pageUsed - length, length);
    });
    Cut cut;
    std::size_t pageDone = 0;
    std::size_t at = 0;
    while (at < input.size() && !cut.garbage) {
        const std::span<std::uint8_t> room = reader.room();
        require(!room.empty(), "a reader that is not in garbage has room");
        const std::size_t piece = 1 + input[at] % 7 * (input[at] % 5 == 0 ? 4096 : 1);
        const std::size_t n = std::min({piece, room.size(), input.size() - at});
        std::copy_n(input.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
        at += n;
        switch (reader.received(n)) {
        case FrameReader::Status::NeedMore:
            break;
        case FrameReader::Status::Frame:
            if (reader.frame().kind == Kind::PageData && !reader.frame().payload.empty()) {
                require(reader.frame().payload.data() == page.data() + pageDone,
                        "page data lands in the page, one piece after the other");
                pageDone += reader.frame().payload.size();
            }
            cut.frames.emplace_back(
                reader.frame().kind,
                std::vector<std::uint8_t>(reader.frame().payload.begin(), reader.frame().payload.end()));
            break;
        case FrameReader::Status::Garbage:
            cut.garbage = true;
            break;
        }
    }
    return cut;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Room for every byte of the input and a frame's payload beyond it, which a last header
    // may claim before its bytes.
    const auto page = std::make_unique_for_overwrite<std::uint8_t[]>(size + maxPayload);
    const Cut cut = readAsItArrives(std::span(data, size), std::span(page.get(), size + maxPayload));
    std::size_t frames = 0;
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const ReadResult r = readFrame(rest);
        if (r.status != ReadResult::Status::Frame) {
            require(r.consumed == 0, "nothing is taken from an input that holds no frame");
            require(cut.garbage == (r.status == ReadResult::Status::Garbage),
                    "the stream read as it arrives turns garbage where the whole input does");
            break;
        }
        require(frames < cut.frames.size() && cut.frames[frames].first == r.frame.kind &&
                    std::equal(r.frame.payload.begin(), r.frame.payload.end(),
                               cut.frames[frames].second.begin(), cut.frames[frames].second.end()),
                "the stream read as it arrives gives the same frames");
        ++frames;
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
    require(frames == cut.frames.size(), "the stream read as it arrives gives no more frames");
    return 0;
}
