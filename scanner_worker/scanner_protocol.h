#pragma once

#include "scanner_worker/scanned_page.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace glanzer {

// The words the program and its scanner worker exchange over their socket. Every frame is a
// 32-bit little-endian length, then that many bytes: a kind byte and its payload. Nothing
// here trusts the other side: a frame that is too long, of an unknown kind, or whose payload
// does not decode exactly is garbage.
namespace ScannerProtocol {

enum class Kind : std::uint8_t {
    // To the worker.
    ListDevices = 1,
    Open = 2,
    Scan = 3,
    Cancel = 4,
    // From the worker.
    Devices = 10,
    Settings = 11,
    PageStart = 12,
    PageData = 13,
    PageEnd = 14,
    Finished = 15,
};

// Bytes of page data the worker puts in one frame, and the longest payload of any frame.
constexpr std::size_t pageDataChunk = 256 * 1024;
constexpr std::size_t maxPayload = pageDataChunk;
// The largest page taken: a colour A4 page at 1200 dpi in 16 bits per sample is under 1 GiB.
constexpr std::uint64_t maxPageBytes = 2ULL << 30;

struct Frame {
    Kind kind;
    std::span<const std::uint8_t> payload;
};

struct ReadResult {
    enum class Status { NeedMore, Frame, Garbage };
    Status status = Status::NeedMore;
    Frame frame{Kind::Cancel, {}};
    // Bytes of the input the frame took.
    std::size_t consumed = 0;
};

// The first frame at the start of `bytes`.
ReadResult readFrame(std::span<const std::uint8_t> bytes);

std::vector<std::uint8_t> frame(Kind kind, std::span<const std::uint8_t> payload = {});

// What comes before a payload of `payloadBytes` in its frame: a sender may write the header and
// the payload from where each lies, with no copy into one buffer.
constexpr std::size_t headerBytes = 5;
std::array<std::uint8_t, headerBytes> header(Kind kind, std::size_t payloadBytes);

// Cuts frames from a stream as it arrives, as readFrame does, each byte received once and
// straight into its place: page data into the page (wherever `PageRoom` says), every other
// payload into a buffer of the reader's own. The receiver reads into room(), tells how much
// came with received(), and takes each frame as it completes.
class FrameReader {
public:
    // Where the `length` bytes (never 0) of page data about to arrive go: a span of that
    // length, or an empty one to refuse them, which makes the stream garbage.
    using PageRoom = std::function<std::span<std::uint8_t>(std::size_t length)>;

    explicit FrameReader(PageRoom pageRoom);

    // Where the next bytes go; no more than its size may be read at once. Empty once the
    // stream is garbage.
    std::span<std::uint8_t> room();

    enum class Status { NeedMore, Frame, Garbage };
    // `count` bytes (at most room()'s size) were put at room(). Frame: frame() holds a whole
    // frame, its payload valid until the next call.
    Status received(std::size_t count);
    const Frame& frame() const { return m_frame; }

private:
    Status startPayload();

    PageRoom m_pageRoom;
    std::array<std::uint8_t, headerBytes> m_header{};
    std::size_t m_headerHave = 0;
    // Where the payload under way goes, and how much of it is in.
    std::span<std::uint8_t> m_payloadPlace;
    std::size_t m_payloadHave = 0;
    std::vector<std::uint8_t> m_payload;
    Frame m_frame{Kind::Cancel, {}};
    bool m_garbage = false;
};

struct Device {
    std::string vendor;
    std::string model;
    std::string name;
    bool operator==(const Device&) const = default;
};

// A setting of the device the user may change: a list of choices, or a whole number between
// two bounds when `choices` is empty.
struct Setting {
    std::string name;
    std::string current;
    std::vector<std::string> choices;
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    bool operator==(const Setting&) const = default;
};

// Settings by name, each with its value as text.
using Values = std::vector<std::pair<std::string, std::string>>;

struct OpenRequest {
    // Empty: the first device found.
    std::string device;
    Values values;
    bool operator==(const OpenRequest&) const = default;
};

struct PageStart {
    Scanner::PageLayout layout;
    // 0 when the scanner does not know the page's length.
    std::int32_t lines = 0;
    // Dots per inch, in thousandths.
    std::int32_t milliDpi = 0;
    bool operator==(const PageStart&) const = default;
};

enum class Outcome : std::uint8_t {
    // Every page was read (a feeder ran empty).
    Done = 0,
    // The device could not be opened.
    OpenFailed = 1,
    // The scanner would not start a first page, or sends pages in a form that cannot be read.
    StartFailed = 2,
    // The scanner failed in the middle of a page.
    Interrupted = 3,
    Cancelled = 4,
};

std::vector<std::uint8_t> encode(const std::vector<Device>& devices);
std::vector<std::uint8_t> encode(const std::vector<Setting>& settings);
std::vector<std::uint8_t> encode(const Values& values);
std::vector<std::uint8_t> encode(const OpenRequest& request);
std::vector<std::uint8_t> encode(const PageStart& start);
std::vector<std::uint8_t> encode(Outcome outcome);

std::optional<std::vector<Device>> decodeDevices(std::span<const std::uint8_t> payload);
std::optional<std::vector<Setting>> decodeSettings(std::span<const std::uint8_t> payload);
std::optional<Values> decodeValues(std::span<const std::uint8_t> payload);
std::optional<OpenRequest> decodeOpenRequest(std::span<const std::uint8_t> payload);
// Refuses a page whose lines could not be turned into pixels or that would exceed maxPageBytes.
std::optional<PageStart> decodePageStart(std::span<const std::uint8_t> payload);
std::optional<Outcome> decodeOutcome(std::span<const std::uint8_t> payload);

} // namespace ScannerProtocol

} // namespace glanzer
