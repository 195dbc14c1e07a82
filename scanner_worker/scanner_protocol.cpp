/*
 * Encodes and decodes scanner protocol frames. Each frame is a 4-byte little-endian length, which
 * counts the kind byte and the payload, followed by the kind byte and then the payload. readFrame
 * parses a frame that already sits whole in a buffer. FrameReader builds one from a stream: it
 * hands out room() to read into and is told through received() how many bytes arrived, and it
 * places page data in storage from its PageRoom callback. Payloads are built with Writer and
 * parsed with Reader, whose sticky failure and count bounds let each decode function answer
 * nullopt for a short, overlong or inconsistent payload.
 */
#include "scanner_worker/scanner_protocol.h"

#include <algorithm>

namespace glanzer {

namespace ScannerProtocol {

namespace {

// Size of the length field. The kind byte follows it at this offset in every header.
constexpr std::size_t lengthBytes = 4;

// The byte is cast before the switch, so any value that matches none of the listed kinds falls
// through to false.
bool knownKind(std::uint8_t kind) {
    switch (static_cast<Kind>(kind)) {
    case Kind::ListDevices:
    case Kind::Open:
    case Kind::Scan:
    case Kind::Cancel:
    case Kind::Devices:
    case Kind::Settings:
    case Kind::PageStart:
    case Kind::PageData:
    case Kind::PageEnd:
    case Kind::Finished:
        return true;
    }
    return false;
}

// Least significant byte first: 01 00 00 00 reads as 1.
std::uint32_t le32(const std::uint8_t* at) {
    return static_cast<std::uint32_t>(at[0]) | static_cast<std::uint32_t>(at[1]) << 8 |
           static_cast<std::uint32_t>(at[2]) << 16 | static_cast<std::uint32_t>(at[3]) << 24;
}

class Writer {
public:
    void u8(std::uint8_t v) { m_bytes.push_back(v); }
    // Low byte first, matching le32. For example, 0x01020304 is written as 04 03 02 01.
    void u32(std::uint32_t v) {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<std::uint8_t>(v >> shift));
    }
    void i32(std::int32_t v) { u32(static_cast<std::uint32_t>(v)); }
    // A u32 length prefix and no terminator, so the text may hold any bytes.
    void text(const std::string& s) {
        u32(static_cast<std::uint32_t>(s.size()));
        m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    }
    std::vector<std::uint8_t> take() { return std::move(m_bytes); }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads fields off a payload; once one is missing every later read fails too.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes)
        : m_bytes(bytes) {}

    bool u8(std::uint8_t& v) {
        if (!has(1))
            return false;
        v = m_bytes[m_at++];
        return true;
    }
    bool u32(std::uint32_t& v) {
        if (!has(4))
            return false;
        v = le32(m_bytes.data() + m_at);
        m_at += 4;
        return true;
    }
    bool i32(std::int32_t& v) {
        std::uint32_t u = 0;
        if (!u32(u))
            return false;
        v = static_cast<std::int32_t>(u);
        return true;
    }
    bool text(std::string& s) {
        std::uint32_t size = 0;
        if (!u32(size) || !has(size))
            return false;
        s.assign(reinterpret_cast<const char*>(m_bytes.data() + m_at), size);
        m_at += size;
        return true;
    }
    // A count of items each at least `itemBytes` long: never more than the bytes left hold,
    // so a lying count cannot make the reader reserve or loop beyond the payload.
    bool count(std::uint32_t& n, std::size_t itemBytes) {
        // For example, with 10 bytes left and itemBytes 8, only a count of 0 or 1 passes. A count
        // refused for size does not set m_failed, so callers must stop as soon as this returns
        // false.
        return u32(n) && n <= (m_bytes.size() - m_at) / itemBytes;
    }
    // Decoders require this, so any bytes left after the last field reject the payload.
    bool atEnd() const { return !m_failed && m_at == m_bytes.size(); }

private:
    // Written as size minus position so that a huge n cannot wrap around. Once set, m_failed makes
    // every later read fail.
    bool has(std::size_t n) {
        if (m_failed || m_bytes.size() - m_at < n)
            m_failed = true;
        return !m_failed;
    }

    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_failed = false;
};

void writeValues(Writer& w, const Values& values) {
    w.u32(static_cast<std::uint32_t>(values.size()));
    for (const auto& [name, value] : values) {
        w.text(name);
        w.text(value);
    }
}

bool readValues(Reader& r, Values& values) {
    std::uint32_t n = 0;
    // Each pair takes at least 8 bytes: two 4-byte text lengths.
    if (!r.count(n, 8))
        return false;
    for (std::uint32_t i = 0; i < n; ++i) {
        std::string name, value;
        if (!r.text(name) || !r.text(value))
            return false;
        values.emplace_back(std::move(name), std::move(value));
    }
    return true;
}

// A frame's length (its kind and payload) that no frame may have.
bool badLength(std::uint32_t length) {
    // The length counts the kind byte, so 0 is impossible and length - 1 is the payload size.
    // Length 1 is a bare kind with an empty payload.
    return length == 0 || length - 1 > maxPayload;
}

} // namespace

ReadResult readFrame(std::span<const std::uint8_t> bytes) {
    ReadResult result;
    if (bytes.size() < lengthBytes)
        return result;
    const std::uint32_t length = le32(bytes.data());
    if (badLength(length)) {
        result.status = ReadResult::Status::Garbage;
        return result;
    }
    // The kind is known before the rest arrives, so garbage is told at once.
    if (bytes.size() > lengthBytes && !knownKind(bytes[lengthBytes])) {
        result.status = ReadResult::Status::Garbage;
        return result;
    }
    // Not whole yet: the result stays as first built, with consumed 0, so the caller waits for
    // more bytes.
    if (bytes.size() - lengthBytes < length)
        return result;
    result.status = ReadResult::Status::Frame;
    // The payload span points into bytes, so it lasts only as long as the caller's buffer.
    result.frame = {static_cast<Kind>(bytes[lengthBytes]), bytes.subspan(lengthBytes + 1, length - 1)};
    result.consumed = lengthBytes + length;
    return result;
}

std::array<std::uint8_t, headerBytes> header(Kind kind, std::size_t payloadBytes) {
    // For example, 10 payload bytes give a length of 11, written 0B 00 00 00, followed by the
    // kind.
    const auto length = static_cast<std::uint32_t>(payloadBytes + 1);
    return {static_cast<std::uint8_t>(length), static_cast<std::uint8_t>(length >> 8),
            static_cast<std::uint8_t>(length >> 16), static_cast<std::uint8_t>(length >> 24),
            static_cast<std::uint8_t>(kind)};
}

std::vector<std::uint8_t> frame(Kind kind, std::span<const std::uint8_t> payload) {
    const auto head = header(kind, payload.size());
    std::vector<std::uint8_t> bytes(headerBytes + payload.size());
    std::copy(head.begin(), head.end(), bytes.begin());
    std::copy(payload.begin(), payload.end(), bytes.begin() + headerBytes);
    return bytes;
}

FrameReader::FrameReader(PageRoom pageRoom)
    : m_pageRoom(std::move(pageRoom)) {}

std::span<std::uint8_t> FrameReader::room() {
    // Once garbage has been seen, room() gives nothing, so the stream is not read further. Before
    // that, it offers only the missing part of the header, then whatever is left of the payload
    // place.
    if (m_garbage)
        return {};
    if (m_headerHave < headerBytes) {
        // The length alone first, so that a bad one is told before a kind is waited for.
        const std::size_t upTo = m_headerHave < lengthBytes ? lengthBytes : headerBytes;
        return std::span(m_header).subspan(m_headerHave, upTo - m_headerHave);
    }
    return m_payloadPlace.subspan(m_payloadHave);
}

// count must not exceed the span room() last gave. It advances the header or the payload,
// whichever that span pointed into.
FrameReader::Status FrameReader::received(std::size_t count) {
    if (m_garbage)
        return Status::Garbage;
    if (m_headerHave < headerBytes) {
        m_headerHave += count;
        // Checked exactly when four bytes are in, which room() ensures by stopping there.
        if (m_headerHave == lengthBytes && badLength(le32(m_header.data())))
            m_garbage = true;
        else if (m_headerHave == headerBytes)
            return startPayload();
        return m_garbage ? Status::Garbage : Status::NeedMore;
    }
    m_payloadHave += count;
    if (m_payloadHave < m_payloadPlace.size())
        return Status::NeedMore;
    // m_frame refers to m_payload or to the page storage, not to a copy. The counters then reset,
    // so the next room() starts a new header.
    m_frame = {static_cast<Kind>(m_header[lengthBytes]), m_payloadPlace};
    m_headerHave = 0;
    m_payloadHave = 0;
    m_payloadPlace = {};
    return Status::Frame;
}

FrameReader::Status FrameReader::startPayload() {
    const std::uint8_t kind = m_header[lengthBytes];
    const std::size_t length = le32(m_header.data()) - 1;
    if (!knownKind(kind)) {
        m_garbage = true;
        return Status::Garbage;
    }
    // Page data of nonzero size goes straight into storage from the PageRoom callback. A span of
    // any size other than the one asked for means no room, and the stream becomes garbage.
    if (static_cast<Kind>(kind) == Kind::PageData && length > 0) {
        m_payloadPlace = m_pageRoom(length);
        if (m_payloadPlace.size() != length) {
            m_garbage = true;
            return Status::Garbage;
        }
    } else {
        // m_payload is reused from frame to frame. Other kinds, and empty page data, are read into
        // it.
        m_payload.resize(length);
        m_payloadPlace = m_payload;
    }
    // A frame with no payload is whole with its header.
    return length == 0 ? received(0) : Status::NeedMore;
}

std::vector<std::uint8_t> encode(const std::vector<Device>& devices) {
    Writer w;
    // The field order must match decodeDevices: a count, then vendor, model and name for each
    // device.
    w.u32(static_cast<std::uint32_t>(devices.size()));
    for (const Device& d : devices) {
        w.text(d.vendor);
        w.text(d.model);
        w.text(d.name);
    }
    return w.take();
}

std::vector<std::uint8_t> encode(const std::vector<Setting>& settings) {
    Writer w;
    // For each setting: name, current, the choice count, the choices, then minimum and maximum, as
    // decodeSettings reads them.
    w.u32(static_cast<std::uint32_t>(settings.size()));
    for (const Setting& s : settings) {
        w.text(s.name);
        w.text(s.current);
        w.u32(static_cast<std::uint32_t>(s.choices.size()));
        for (const std::string& c : s.choices)
            w.text(c);
        w.i32(s.minimum);
        w.i32(s.maximum);
    }
    return w.take();
}

std::vector<std::uint8_t> encode(const Values& values) {
    Writer w;
    writeValues(w, values);
    return w.take();
}

std::vector<std::uint8_t> encode(const OpenRequest& request) {
    Writer w;
    w.text(request.device);
    writeValues(w, request.values);
    return w.take();
}

std::vector<std::uint8_t> encode(const PageStart& start) {
    Writer w;
    // Channels travel as one byte, 1 for colour and 0 for grey. decodePageStart refuses any other
    // value.
    w.u8(start.layout.channels == Scanner::PageLayout::Channels::Rgb ? 1 : 0);
    w.i32(start.layout.depth);
    w.i32(start.layout.width);
    w.i32(start.layout.bytesPerLine);
    w.i32(start.lines);
    w.i32(start.milliDpi);
    return w.take();
}

std::vector<std::uint8_t> encode(Outcome outcome) {
    return {static_cast<std::uint8_t>(outcome)};
}

std::optional<std::vector<Device>> decodeDevices(std::span<const std::uint8_t> payload) {
    Reader r(payload);
    std::uint32_t n = 0;
    // Three texts per device, each at least a 4-byte length, hence 12.
    if (!r.count(n, 12))
        return std::nullopt;
    std::vector<Device> devices;
    for (std::uint32_t i = 0; i < n; ++i) {
        Device d;
        if (!r.text(d.vendor) || !r.text(d.model) || !r.text(d.name))
            return std::nullopt;
        devices.push_back(std::move(d));
    }
    if (!r.atEnd())
        return std::nullopt;
    return devices;
}

std::optional<std::vector<Setting>> decodeSettings(std::span<const std::uint8_t> payload) {
    Reader r(payload);
    std::uint32_t n = 0;
    // At least 20 bytes per setting: two text lengths, the choice count and the two i32 limits.
    if (!r.count(n, 20))
        return std::nullopt;
    std::vector<Setting> settings;
    for (std::uint32_t i = 0; i < n; ++i) {
        Setting s;
        std::uint32_t choices = 0;
        // Each choice is a text of at least 4 bytes.
        if (!r.text(s.name) || !r.text(s.current) || !r.count(choices, 4))
            return std::nullopt;
        for (std::uint32_t c = 0; c < choices; ++c)
            if (!r.text(s.choices.emplace_back()))
                return std::nullopt;
        if (!r.i32(s.minimum) || !r.i32(s.maximum))
            return std::nullopt;
        settings.push_back(std::move(s));
    }
    if (!r.atEnd())
        return std::nullopt;
    return settings;
}

std::optional<Values> decodeValues(std::span<const std::uint8_t> payload) {
    Reader r(payload);
    Values values;
    if (!readValues(r, values) || !r.atEnd())
        return std::nullopt;
    return values;
}

std::optional<OpenRequest> decodeOpenRequest(std::span<const std::uint8_t> payload) {
    Reader r(payload);
    OpenRequest request;
    if (!r.text(request.device) || !readValues(r, request.values) || !r.atEnd())
        return std::nullopt;
    return request;
}

std::optional<PageStart> decodePageStart(std::span<const std::uint8_t> payload) {
    Reader r(payload);
    std::uint8_t rgb = 0;
    PageStart start;
    if (!r.u8(rgb) || !r.i32(start.layout.depth) || !r.i32(start.layout.width) ||
        !r.i32(start.layout.bytesPerLine) || !r.i32(start.lines) || !r.i32(start.milliDpi) || !r.atEnd())
        return std::nullopt;
    // A channel byte above 1 and negative counts are refused before the layout is checked.
    if (rgb > 1 || start.lines < 0 || start.milliDpi < 0)
        return std::nullopt;
    start.layout.channels = rgb ? Scanner::PageLayout::Channels::Rgb : Scanner::PageLayout::Channels::Gray;
    // Multiplied in 64 bits so the product cannot overflow. For example, 3000 bytes per line ×
    // 4000 lines is 12,000,000, which must not exceed maxPageBytes.
    if (!start.layout.valid() ||
        static_cast<std::uint64_t>(start.layout.bytesPerLine) * static_cast<std::uint64_t>(start.lines) >
            maxPageBytes)
        return std::nullopt;
    return start;
}

std::optional<Outcome> decodeOutcome(std::span<const std::uint8_t> payload) {
    // A payload that is not exactly one byte, or a byte above Cancelled's value, is refused.
    if (payload.size() != 1 || payload[0] > static_cast<std::uint8_t>(Outcome::Cancelled))
        return std::nullopt;
    return static_cast<Outcome>(payload[0]);
}

} // namespace ScannerProtocol

} // namespace glanzer
