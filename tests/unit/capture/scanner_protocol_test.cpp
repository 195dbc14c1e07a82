/*
 * Checks the framed byte protocol used by the scanner worker. A frame is a four-byte little-endian
 * length counting the kind byte and the payload, then the kind byte, then the payload. readFrame
 * cuts one frame from a span. FrameReader must yield the same frames from bytes fed piece by
 * piece, asking a callback where page data should land. Each message type's encode and decode must
 * round-trip, and decode must refuse any payload that does not decode exactly.
 */
#include "scanner_worker/scanner_protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace glanzer;

using namespace ScannerProtocol;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Writes four bytes, least significant first, the form that frame lengths and payload counts take.
Bytes le32(std::uint32_t v) {
    return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
            static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

// Joins byte runs so expected streams can be written as sums of parts. The left side is taken by
// value and extended.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes a text as payloads carry it: its byte length as le32, then its bytes.
Bytes text(const std::string& s) {
    return le32(static_cast<std::uint32_t>(s.size())) + Bytes(s.begin(), s.end());
}

PageStart page(Scanner::PageLayout::Channels channels, int depth, int width, int bytesPerLine, int lines) {
    PageStart p;
    p.layout.channels = channels;
    p.layout.depth = depth;
    p.layout.width = width;
    p.layout.bytesPerLine = bytesPerLine;
    p.lines = lines;
    p.milliDpi = 75000;
    return p;
}

} // namespace

TEST(ScannerProtocol, FramesAreCutFromAStream) {
    const Bytes two = frame(Kind::PageData, Bytes{1, 2, 3}) + frame(Kind::PageEnd);
    // PageData with payload 1,2,3 is length 4 (the kind plus three bytes), kind 13, then the
    // payload. PageEnd with no payload is length 1 and kind 14.
    ASSERT_EQ(two, (Bytes{4, 0, 0, 0, 13, 1, 2, 3, 1, 0, 0, 0, 14}));
    struct Case {
        const char* name;
        Bytes bytes;
        ReadResult::Status status;
        std::size_t consumed;
    };
    // Only a whole frame is consumed: 4 length bytes + 1 kind byte + 3 payload bytes = 8. Length
    // zero is refused, since a frame needs its kind byte, and an unknown kind is refused as soon
    // as that byte arrives. maxPayload + 1 is the longest length accepted, and one more is refused
    // from the length alone.
    const Case cases[] = {
        {"nothing yet", {}, ReadResult::Status::NeedMore, 0},
        {"part of the length", {4, 0}, ReadResult::Status::NeedMore, 0},
        {"length, no kind", {4, 0, 0, 0}, ReadResult::Status::NeedMore, 0},
        {"part of the payload", {4, 0, 0, 0, 13, 1}, ReadResult::Status::NeedMore, 0},
        {"a whole frame, then the next", two, ReadResult::Status::Frame, 8},
        {"empty frame", {0, 0, 0, 0}, ReadResult::Status::Garbage, 0},
        {"unknown kind, told before the rest arrives", {9, 0, 0, 0, 99}, ReadResult::Status::Garbage, 0},
        {"too long", le32(maxPayload + 2), ReadResult::Status::Garbage, 0},
        {"longest", le32(maxPayload + 1) + Bytes{13}, ReadResult::Status::NeedMore, 0},
        {"text, not a frame", {'H', 'e', 'l', 'l', 'o'}, ReadResult::Status::Garbage, 0},
    };
    for (const Case& c : cases) {
        const ReadResult r = readFrame(c.bytes);
        EXPECT_EQ(r.status, c.status) << c.name;
        EXPECT_EQ(r.consumed, c.consumed) << c.name;
    }
    const ReadResult first = readFrame(two);
    EXPECT_EQ(first.frame.kind, Kind::PageData);
    EXPECT_EQ(Bytes(first.frame.payload.begin(), first.frame.payload.end()), (Bytes{1, 2, 3}));
    // Reading again from the consumed offset yields the PageEnd frame, so a caller walks a stream
    // by advancing by consumed.
    const ReadResult second = readFrame(std::span(two).subspan(first.consumed));
    EXPECT_EQ(second.frame.kind, Kind::PageEnd);
    EXPECT_TRUE(second.frame.payload.empty());
}

TEST(ScannerProtocol, MessagesComeBackAsTheyWent) {
    // An empty text, a non-ASCII text and an empty list must all survive the round trip unchanged.
    const std::vector<Device> devices = {{"Noname", "frontend-tester", "test:0"}, {"", "é", "net:host:x"}};
    EXPECT_EQ(decodeDevices(encode(devices)), devices);
    EXPECT_EQ(decodeDevices(encode(std::vector<Device>{})), std::vector<Device>{});
    const std::vector<Setting> settings = {{"mode", "Color", {"Gray", "Color"}, 0, 0},
                                           {"resolution", "75", {}, 1, 1200}};
    EXPECT_EQ(decodeSettings(encode(settings)), settings);
    const Values values = {{"mode", "Gray"}, {"resolution", "300"}};
    EXPECT_EQ(decodeValues(encode(values)), values);
    const OpenRequest open{"test:1", values};
    EXPECT_EQ(decodeOpenRequest(encode(open)), open);
    const PageStart start = page(Scanner::PageLayout::Channels::Rgb, 16, 10, 60, 0);
    EXPECT_EQ(decodePageStart(encode(start)), start);
    for (Outcome o :
         {Outcome::Done, Outcome::OpenFailed, Outcome::StartFailed, Outcome::Interrupted, Outcome::Cancelled})
        EXPECT_EQ(decodeOutcome(encode(o)), o);
}

// A payload is taken only when it decodes exactly: short, long, or lying about its counts, it
// is refused without reading or reserving beyond its end.
TEST(ScannerProtocol, PayloadsThatDoNotDecodeExactlyAreRefused) {
    // A device list is a count, then three texts for each device. This well-formed one is the base
    // the broken cases are cut from.
    const Bytes oneDevice = le32(1) + text("a") + text("b") + text("c");
    EXPECT_TRUE(decodeDevices(oneDevice));
    struct Case {
        const char* name;
        Bytes payload;
    };
    // A count of 0xFFFFFFFF with one device behind it must be refused without reserving room for
    // that many devices.
    const Case devices[] = {
        {"empty", {}},
        {"a byte too many", oneDevice + Bytes{0}},
        {"cut short", Bytes(oneDevice.begin(), oneDevice.end() - 1)},
        {"a count of four thousand million", le32(0xFFFFFFFF) + text("a") + text("b") + text("c")},
        {"a text longer than the payload", le32(1) + le32(1000) + Bytes{'a'}},
    };
    for (const Case& c : devices)
        EXPECT_FALSE(decodeDevices(c.payload)) << c.name;

    // Each setting here is two texts, a choice count and two bounds. A count of 0x40000000 choices
    // with nothing behind it is refused, and so is a setting that stops after its count.
    const Case settings[] = {
        {"choices counted beyond the payload",
         le32(1) + text("mode") + text("x") + le32(0x40000000) + le32(0) + le32(0)},
        {"bounds missing", le32(1) + text("mode") + text("x") + le32(0)},
    };
    for (const Case& c : settings)
        EXPECT_FALSE(decodeSettings(c.payload)) << c.name;

    EXPECT_FALSE(decodeOpenRequest(text("test:0"))) << "values missing";
    EXPECT_FALSE(decodeValues(le32(2) + text("mode") + text("Gray"))) << "one pair of two";
    EXPECT_FALSE(decodeOutcome(Bytes{5})) << "unknown outcome";
    EXPECT_FALSE(decodeOutcome(Bytes{0, 0})) << "outcome and more";
}

TEST(ScannerProtocol, OnlyPagesThatCanBeReadStart) {
    using C = Scanner::PageLayout::Channels;
    EXPECT_TRUE(decodePageStart(encode(page(C::Gray, 1, 9, 2, 100))));
    EXPECT_TRUE(decodePageStart(encode(page(C::Rgb, 8, 2, 6, 0)))) << "length unknown";
    struct Case {
        const char* name;
        Bytes payload;
    };
    Bytes badChannels = encode(page(C::Gray, 8, 10, 10, 10));
    // The first byte of the encoding holds the channels, and 2 is expected to match no known
    // channels.
    badChannels[0] = 2;
    // The last size case is 600000 bytes a line times 100000 lines, 6×10^10 bytes in all, even
    // though the line length fits its pixels (100000 × 3 × 2 = 600000).
    const Case cases[] = {
        {"four bits", encode(page(C::Gray, 4, 10, 10, 10))},
        {"lines too short", encode(page(C::Rgb, 8, 10, 29, 10))},
        {"no width", encode(page(C::Gray, 8, 0, 10, 10))},
        {"negative lines", encode(page(C::Gray, 8, 10, 10, -1))},
        {"larger than a page may be", encode(page(C::Rgb, 16, 100000, 600000, 100000))},
        {"unknown channels", badChannels},
        {"cut short", Bytes(badChannels.begin(), badChannels.end() - 1)},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(decodePageStart(c.payload)) << c.name;
}

namespace {

// What a FrameReader made of a stream fed `chunk` bytes at a time at most: each frame as
// kind and payload, and whether the stream turned out garbage. Page data goes into `page`,
// one place after another, while there is room.
struct Reading {
    // Holds each frame's kind and a copy of its payload, in arrival order.
    std::vector<std::pair<Kind, Bytes>> frames;
    bool garbage = false;
};

// Each round copies into room() as many bytes as the chunk, the room and the rest of the stream
// allow, then reports the count through received(n) and records what the reader says.
Reading readInChunks(const Bytes& stream, std::size_t chunk, Bytes& page) {
    std::size_t pageUsed = 0;
    // Hands out the next length bytes of page in order, or an empty span when fewer remain, which
    // the no-room case expects the reader to report as garbage.
    FrameReader reader([&](std::size_t length) -> std::span<std::uint8_t> {
        if (page.size() - pageUsed < length)
            return {};
        pageUsed += length;
        return std::span(page).subspan(pageUsed - length, length);
    });
    Reading reading;
    std::size_t at = 0;
    // Stops at the end of the stream or at the first garbage. A frame cut short just leaves the
    // reader at NeedMore, with nothing recorded.
    while (at < stream.size() && !reading.garbage) {
        const std::span<std::uint8_t> room = reader.room();
        const std::size_t n = std::min({chunk, room.size(), stream.size() - at});
        std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(at), n, room.begin());
        at += n;
        switch (reader.received(n)) {
        case FrameReader::Status::NeedMore:
            break;
        case FrameReader::Status::Frame:
            reading.frames.emplace_back(reader.frame().kind,
                                        Bytes(reader.frame().payload.begin(), reader.frame().payload.end()));
            break;
        case FrameReader::Status::Garbage:
            reading.garbage = true;
            break;
        }
    }
    return reading;
}

} // namespace

// Received a byte at a time or in large pieces, a stream gives the frames readFrame cuts from
// it, page data landing in the page's own place; garbage is told as soon as readFrame tells it.
TEST(ScannerProtocol, FramesAreReadIntoTheirPlaceAsTheyArrive) {
    const Bytes settings =
        frame(Kind::Settings, encode(std::vector<Setting>{{"mode", "Color", {"Color"}, 0, 0}}));
    const Bytes data1 = frame(Kind::PageData, Bytes{1, 2, 3});
    const Bytes data2 = frame(Kind::PageData, Bytes{4, 5});
    const Bytes end = frame(Kind::PageEnd);
    struct Case {
        const char* name;
        Bytes stream;
        std::size_t pageRoom;
        std::size_t frames;
        bool garbage;
    };
    // With 5 bytes of room, the two page-data payloads (3 bytes, then 2) fill page exactly. With
    // 4, the second does not fit, so only the settings frame and the first data frame are read
    // before garbage.
    const Case cases[] = {
        {"a page in two pieces", settings + data1 + data2 + end, 5, 4, false},
        {"page data with no room left", settings + data1 + data2 + end, 4, 2, true},
        {"unknown kind", data1 + Bytes{1, 0, 0, 0, 99}, 5, 1, true},
        {"a length no frame has", data1 + le32(maxPayload + 2) + Bytes{13}, 5, 1, true},
        {"an empty frame", le32(0) + end, 5, 0, true},
        {"a frame cut short", data1 + Bytes(data2.begin(), data2.end() - 1), 5, 1, false},
        {"text, not frames", {'H', 'e', 'l', 'l', 'o'}, 5, 0, true},
    };
    for (const Case& c : cases) {
        // Chunks of 1 and 3 split lengths and payloads across calls, while 4096 delivers up to
        // whatever room() allows.
        for (std::size_t chunk : {std::size_t{1}, std::size_t{3}, std::size_t{4096}}) {
            SCOPED_TRACE(std::string(c.name) + ", in pieces of " + std::to_string(chunk));
            Bytes page(c.pageRoom, 0);
            const Reading reading = readInChunks(c.stream, chunk, page);
            EXPECT_EQ(reading.garbage, c.garbage);
            ASSERT_EQ(reading.frames.size(), c.frames);
            // The frames readFrame cuts from the same bytes, in order.
            std::span<const std::uint8_t> rest(c.stream);
            for (const auto& [kind, payload] : reading.frames) {
                const ReadResult r = readFrame(rest);
                ASSERT_EQ(r.status, ReadResult::Status::Frame);
                EXPECT_EQ(kind, r.frame.kind);
                EXPECT_EQ(payload, Bytes(r.frame.payload.begin(), r.frame.payload.end()));
                rest = rest.subspan(r.consumed);
            }
            // Only the full-page case fills page, with the payloads 1,2,3 and 4,5 side by side.
            if (c.frames == 4) {
                EXPECT_EQ(page, (Bytes{1, 2, 3, 4, 5}));
            }
        }
    }
}
