#include "output/jpeg_writer.h"

#include "io/atomic_file.h"
#include "io/large_buffer.h"
#include "output/dib_image.h"

#include <QImage>
#include <QtEndian>

#include <turbojpeg.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace glanzer {

namespace JpegWriter {

Error::Error(QString reason)
    : std::runtime_error(reason.toStdString())
    , m_reason(std::move(reason)) {}

namespace {

struct CompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Compressor = std::unique_ptr<void, CompressorDeleter>;

// 4:2:0 sampling: a minimum coded unit covers 16 x 16 pixels.
constexpr int mcuSize = 16;
// Below this, a picture is encoded in one piece: threads would cost more than they save.
constexpr qint64 stripedPixels = qint64(1) << 20;

void freeTurbo(unsigned char* bytes) {
    tjFree(bytes);
}

void freeLarge(unsigned char* bytes) {
    LargeBuffer::Deleter{}(bytes);
}

using OutputBuffer = std::unique_ptr<unsigned char, void (*)(unsigned char*)>;

// Pixels as the encoder reads them where they lie.
struct Pixels {
    const unsigned char* bits = nullptr;
    int pitch = 0; // bytes from one stored row to the next
    int width = 0;
    int height = 0;
    int format = TJPF_BGR;
    bool bottomUp = false; // the bottom row stored first, as in a DIB

    // The first stored row of the `rows` rows from `top` (counted from the top of the picture).
    const unsigned char* first(int top, int rows) const {
        return bits + std::ptrdiff_t(bottomUp ? height - top - rows : top) * pitch;
    }
};

// The TurboJPEG pixel format that reads a picture's rows as they are; none for the formats that
// must be converted first.
std::optional<int> turboFormat(QImage::Format format) {
    constexpr bool little = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    switch (format) {
    // 0xffRRGGBB words; the alpha of the others is dropped, as the DIB drops it.
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return little ? TJPF_BGRX : TJPF_XRGB;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return TJPF_RGBX;
    case QImage::Format_RGB888:
        return TJPF_RGB;
    case QImage::Format_BGR888:
        return TJPF_BGR;
    default:
        return std::nullopt;
    }
}

struct Layout;

} // namespace

// One strip encoded as a JPEG of its own.
struct Encoded::Strip {
    OutputBuffer bytes{nullptr, &freeTurbo};
    unsigned long size = 0;
    bool failed = false;
    QString reason; // the encoder's words when it failed
};

namespace {

// Encodes `rows` rows of the picture from row `top` as a JPEG of their own.
Encoded::Strip encodeRows(const Pixels& pixels, int top, int rows, int quality) {
    Encoded::Strip out;
    const Compressor compressor(tjInitCompress());
    if (!compressor) {
        out.failed = true;
        out.reason = QString::fromLocal8Bit(tjGetErrorStr2(nullptr));
        return out;
    }
    // Left to itself the encoder grows its output by doubling, each step a fresh block whose
    // pages fault in one by one (slow on virtual machines); one block of the largest size it can
    // need, in huge pages, is touched only as far as it is written.
    const unsigned long capacity = tjBufSize(pixels.width, rows, TJSAMP_420);
    LargeBuffer::Pointer room =
        capacity != static_cast<unsigned long>(-1) ? LargeBuffer::allocate(capacity) : LargeBuffer::Pointer();
    unsigned char* jpegBytes = room.get();
    int flags = pixels.bottomUp ? TJFLAG_BOTTOMUP : 0;
    if (room) {
        flags |= TJFLAG_NOREALLOC;
        out.size = capacity;
    }
    const int status = tjCompress2(compressor.get(), pixels.first(top, rows), pixels.width, pixels.pitch,
                                   rows, pixels.format, &jpegBytes, &out.size, TJSAMP_420, quality, flags);
    out.bytes = room ? OutputBuffer(room.release(), &freeLarge) : OutputBuffer(jpegBytes, &freeTurbo);
    if (status != 0) {
        // A warning still gives a whole picture.
        out.failed = tjGetErrorCode(compressor.get()) != TJERR_WARNING;
        out.reason = QString::fromLocal8Bit(tjGetErrorStr2(compressor.get()));
    }
    if (!out.failed && !out.bytes)
        out.failed = true;
    return out;
}

// Where the parts of an encoder's whole JPEG lie: the frame header's height field and the
// entropy-coded data after the scan header, up to the end-of-image marker.
struct Layout {
    std::size_t frameHeight = 0;
    std::size_t scanHeader = 0; // the start-of-scan marker
    std::size_t data = 0;
    std::size_t dataEnd = 0;
};

std::optional<Layout> layoutOf(const unsigned char* bytes, std::size_t size) {
    Layout layout;
    std::size_t at = 2; // after the start-of-image marker
    while (at + 4 <= size && bytes[at] == 0xFF) {
        const int marker = bytes[at + 1];
        const std::size_t length = std::size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        if (marker == 0xC0 && at + 7 <= size)
            layout.frameHeight = at + 5;
        if (marker == 0xDA) {
            layout.scanHeader = at;
            layout.data = at + 2 + length;
            layout.dataEnd = size - 2;
            const bool ends = size >= 2 && bytes[size - 2] == 0xFF && bytes[size - 1] == 0xD9;
            if (layout.frameHeight == 0 || layout.data > layout.dataEnd || !ends)
                return std::nullopt;
            return layout;
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// How a picture is cut: rows per strip (a whole number of coding-unit rows but for the last
// strip), the number of strips, and the coding units in a whole strip.
struct Plan {
    int rowsPerStrip = 0;
    int strips = 1;
    int restartInterval = 0;
};

Plan planFor(int width, int height, int wanted) {
    const int mcuRows = (height + mcuSize - 1) / mcuSize;
    const int mcusPerRow = (width + mcuSize - 1) / mcuSize;
    const int parts = std::min(wanted, mcuRows);
    if (parts < 2 || width <= 0)
        return {height, 1, 0};
    const int stripMcuRows = (mcuRows + parts - 1) / parts;
    // The restart interval, counted in units, must fit the marker's 16 bits.
    if (qint64(stripMcuRows) * mcusPerRow > 0xFFFF)
        return {height, 1, 0};
    const int rowsPerStrip = stripMcuRows * mcuSize;
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (strips < 2)
        return {height, 1, 0};
    return {rowsPerStrip, strips, stripMcuRows * mcusPerRow};
}

} // namespace

// Encodes the strips side by side and joins them.
struct Encoder {
    static Encoded encode(const Pixels& pixels, int quality, int wanted) {
        const Plan plan = planFor(pixels.width, pixels.height, wanted);
        Encoded out;
        out.m_strips.resize(std::size_t(plan.strips));
        {
            std::vector<std::jthread> workers;
            for (int i = 1; i < plan.strips; ++i) {
                const auto encodeStrip = [&, i] {
                    const int top = i * plan.rowsPerStrip;
                    out.m_strips[std::size_t(i)] =
                        encodeRows(pixels, top, std::min(plan.rowsPerStrip, pixels.height - top), quality);
                };
                try {
                    workers.emplace_back(encodeStrip);
                } catch (const std::system_error&) {
                    // No thread to be had: the strip is encoded here.
                    encodeStrip();
                }
            }
            out.m_strips[0] = encodeRows(pixels, 0, plan.rowsPerStrip, quality);
        }
        for (const Encoded::Strip& strip : out.m_strips)
            if (strip.failed)
                throw Error(strip.reason);
        if (plan.strips == 1) {
            out.m_pieces = {{out.m_strips[0].bytes.get(), out.m_strips[0].size}};
            return out;
        }
        std::vector<Layout> layouts;
        for (const Encoded::Strip& strip : out.m_strips) {
            const std::optional<Layout> layout = layoutOf(strip.bytes.get(), strip.size);
            // An encoder output laid out otherwise than expected: encoded again in one piece.
            if (!layout)
                return encode(pixels, quality, 1);
            layouts.push_back(*layout);
        }
        join(out, layouts, pixels.height, plan.restartInterval);
        return out;
    }

    // The first strip's headers, with the whole picture's height and the restart interval declared
    // before its scan; then each strip's coded data, a restart marker between two.
    static void join(Encoded& out, const std::vector<Layout>& layouts, int height, int restartInterval) {
        static constexpr unsigned char restartMarkers[8][2] = {{0xFF, 0xD0}, {0xFF, 0xD1}, {0xFF, 0xD2},
                                                               {0xFF, 0xD3}, {0xFF, 0xD4}, {0xFF, 0xD5},
                                                               {0xFF, 0xD6}, {0xFF, 0xD7}};
        static constexpr unsigned char endOfImage[] = {0xFF, 0xD9};
        const unsigned char* head = out.m_strips[0].bytes.get();
        std::vector<unsigned char>& headers = out.m_headers;
        headers.assign(head, head + layouts[0].data);
        headers[layouts[0].frameHeight] = static_cast<unsigned char>(height >> 8);
        headers[layouts[0].frameHeight + 1] = static_cast<unsigned char>(height & 0xFF);
        const unsigned char restart[] = {0xFF,
                                         0xDD,
                                         0x00,
                                         0x04,
                                         static_cast<unsigned char>(restartInterval >> 8),
                                         static_cast<unsigned char>(restartInterval & 0xFF)};
        headers.insert(headers.begin() + std::ptrdiff_t(layouts[0].scanHeader), std::begin(restart),
                       std::end(restart));
        out.m_pieces.push_back(headers);
        for (std::size_t i = 0; i < out.m_strips.size(); ++i) {
            if (i > 0)
                out.m_pieces.emplace_back(restartMarkers[(i - 1) % 8]);
            const Layout& l = layouts[i];
            out.m_pieces.emplace_back(out.m_strips[i].bytes.get() + l.data, l.dataEnd - l.data);
        }
        out.m_pieces.emplace_back(endOfImage);
    }
};

Encoded::Encoded() = default;
Encoded::Encoded(Encoded&&) noexcept = default;
Encoded& Encoded::operator=(Encoded&&) noexcept = default;
Encoded::~Encoded() = default;

std::size_t Encoded::size() const {
    std::size_t total = 0;
    for (const std::span<const unsigned char>& piece : m_pieces)
        total += piece.size();
    return total;
}

int stripsFor(int width, int height) {
    if (qint64(width) * height < stripedPixels)
        return 1;
    return int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
}

Encoded encodeStrips(const QImage& picture, int quality, int strips) {
    // A null picture goes to the encoder as it is, which refuses it in its own words.
    const std::optional<int> format = picture.isNull() ? TJPF_BGRX : turboFormat(picture.format());
    if (format)
        return Encoder::encode({picture.constBits(), int(picture.bytesPerLine()), picture.width(),
                                picture.height(), *format, false},
                               quality, strips);
    // Formats a capture never comes in: converted whole first.
    const QImage converted = picture.convertToFormat(QImage::Format_RGB32);
    if (converted.isNull())
        throw Error(QString::fromLocal8Bit(std::strerror(ENOMEM)));
    return encodeStrips(converted, quality, strips);
}

Encoded encodeStrips(const DibImage& image, int quality, int strips) {
    return Encoder::encode({image.bits(), image.bytesPerRow(), image.width(), image.height(), TJPF_BGR, true},
                           quality, strips);
}

namespace {

void writeEncoded(const Encoded& encoded, const QString& path) {
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    bool written = file.open();
    for (const std::span<const unsigned char>& piece : encoded.pieces())
        written = written && file.write(piece.data(), piece.size());
    if (!written || !file.commit(AtomicFile::Times::KeepReplaced))
        throw Error(file.errorString());
}

} // namespace

void write(const QImage& picture, const QString& path, int quality) {
    writeEncoded(encodeStrips(picture, quality, stripsFor(picture.width(), picture.height())), path);
}

void write(const DibImage& image, const QString& path, int quality) {
    writeEncoded(encodeStrips(image, quality, stripsFor(image.width(), image.height())), path);
}

} // namespace JpegWriter

} // namespace glanzer
