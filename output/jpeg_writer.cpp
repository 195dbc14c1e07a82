#include "output/jpeg_writer.h"

#include "io/atomic_file.h"
#include "io/large_buffer.h"
#include "output/dib_image.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstddef>
#include <memory>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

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

struct Encoded {
    OutputBuffer bytes{nullptr, &freeTurbo};
    unsigned long size = 0;
    bool failed = false;
    QString reason; // the encoder's words when it failed
};

// Encodes `rows` rows of the picture from image row `top` (rows counted from the top; the DIB
// keeps them bottom row first) as a JPEG of their own, straight from the DIB's buffer.
Encoded encodeRows(const DibImage& dib, int top, int rows, int quality) {
    Encoded out;
    const Compressor compressor(tjInitCompress());
    if (!compressor) {
        out.failed = true;
        out.reason = QString::fromLocal8Bit(tjGetErrorStr2(nullptr));
        return out;
    }
    const int bottomRow = dib.height() - top - rows;
    const unsigned char* first = dib.bits() + std::ptrdiff_t(bottomRow) * dib.bytesPerRow();
    // Left to itself the encoder grows its output by doubling, each step a fresh block whose
    // pages fault in one by one (slow on virtual machines); one block of the largest size it can
    // need, in huge pages, is touched only as far as it is written.
    const unsigned long capacity = tjBufSize(dib.width(), rows, TJSAMP_420);
    LargeBuffer::Pointer room =
        capacity != static_cast<unsigned long>(-1) ? LargeBuffer::allocate(capacity) : LargeBuffer::Pointer();
    unsigned char* jpegBytes = room.get();
    int flags = TJFLAG_BOTTOMUP;
    if (room) {
        flags |= TJFLAG_NOREALLOC;
        out.size = capacity;
    }
    const int status = tjCompress2(compressor.get(), first, dib.width(), dib.bytesPerRow(), rows, TJPF_BGR,
                                   &jpegBytes, &out.size, TJSAMP_420, quality, flags);
    out.bytes = room ? OutputBuffer(room.release(), &freeLarge) : OutputBuffer(jpegBytes, &freeTurbo);
    if (status != 0) {
        // A warning still gives a whole picture.
        out.failed = tjGetErrorCode(compressor.get()) != TJERR_WARNING;
        out.reason = QString::fromLocal8Bit(tjGetErrorStr2(compressor.get()));
    }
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
        if (marker == 0xC0)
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

// A picture encoded in horizontal strips, and the number of coding units in each whole strip.
struct Striped {
    std::vector<Encoded> strips;
    int restartInterval = 0;
};

// The picture in horizontal strips, one per processor, each encoded on a thread of its own, to
// be joined into one baseline file with restart markers between the strips: every strip starts
// its coding afresh, which is what a restart marker tells the decoder. With the standard tables
// the strips share, the file decodes to exactly the pixels of a single-piece encoding. No strips
// when striping does not apply.
Striped encodeStrips(const DibImage& dib, int quality) {
    const int width = dib.width();
    const int height = dib.height();
    const int threads = int(std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    if (threads < 2 || qint64(width) * height < stripedPixels)
        return {};
    const int mcuRows = (height + mcuSize - 1) / mcuSize;
    const int mcusPerRow = (width + mcuSize - 1) / mcuSize;
    const int stripMcuRows = (mcuRows + threads - 1) / threads;
    // The restart interval, counted in units, must fit the marker's 16 bits.
    if (stripMcuRows < 1 || mcuRows < 2 || qint64(stripMcuRows) * mcusPerRow > 0xFFFF)
        return {};
    const int rowsPerStrip = stripMcuRows * mcuSize;
    const int strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    if (strips < 2)
        return {};

    Striped striped{std::vector<Encoded>(static_cast<std::size_t>(strips)), stripMcuRows * mcusPerRow};
    std::vector<Encoded>& encoded = striped.strips;
    std::vector<std::thread> workers;
    for (int i = 1; i < strips; ++i)
        workers.emplace_back([&, i] {
            const int top = i * rowsPerStrip;
            encoded[std::size_t(i)] = encodeRows(dib, top, std::min(rowsPerStrip, height - top), quality);
        });
    encoded[0] = encodeRows(dib, 0, rowsPerStrip, quality);
    for (std::thread& worker : workers)
        worker.join();
    return striped;
}

// Where each strip's parts lie; empty when one is laid out otherwise than expected.
std::vector<Layout> layoutsOf(const std::vector<Encoded>& strips) {
    std::vector<Layout> layouts;
    for (const Encoded& strip : strips) {
        const std::optional<Layout> layout = layoutOf(strip.bytes.get(), strip.size);
        if (!layout)
            return {};
        layouts.push_back(*layout);
    }
    return layouts;
}

bool writeStrips(AtomicFile& file, const std::vector<Encoded>& strips, const std::vector<Layout>& layouts,
                 int height, int restartInterval) {
    // The first strip's headers, with the whole picture's height and the restart interval
    // declared before its scan; then each strip's coded data, a restart marker between two.
    const unsigned char* head = strips[0].bytes.get();
    std::vector<unsigned char> headers(head, head + layouts[0].scanHeader);
    headers[layouts[0].frameHeight] = static_cast<unsigned char>(height >> 8);
    headers[layouts[0].frameHeight + 1] = static_cast<unsigned char>(height & 0xFF);
    const unsigned char restart[] = {0xFF,
                                     0xDD,
                                     0x00,
                                     0x04,
                                     static_cast<unsigned char>(restartInterval >> 8),
                                     static_cast<unsigned char>(restartInterval & 0xFF)};
    headers.insert(headers.end(), std::begin(restart), std::end(restart));
    if (!file.write(headers.data(), headers.size()) ||
        !file.write(head + layouts[0].scanHeader, layouts[0].data - layouts[0].scanHeader))
        return false;
    for (std::size_t i = 0; i < strips.size(); ++i) {
        if (i > 0) {
            const unsigned char marker[] = {0xFF, static_cast<unsigned char>(0xD0 + (i - 1) % 8)};
            if (!file.write(marker, sizeof marker))
                return false;
        }
        const Layout& l = layouts[i];
        if (!file.write(strips[i].bytes.get() + l.data, l.dataEnd - l.data))
            return false;
    }
    const unsigned char end[] = {0xFF, 0xD9};
    return file.write(end, sizeof end);
}

} // namespace

void write(const DibImage& dib, const QString& path, int quality) {
    const auto raiseOnFailure = [](const Encoded& encoded) {
        if (encoded.failed || !encoded.bytes)
            throw Error(encoded.reason);
    };
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    const auto fail = [&file] { throw Error(file.errorString()); };

    const Striped striped = encodeStrips(dib, quality);
    std::for_each(striped.strips.begin(), striped.strips.end(), raiseOnFailure);
    // An encoder output laid out otherwise than expected is encoded again in one piece below.
    if (const std::vector<Layout> layouts = layoutsOf(striped.strips); !layouts.empty()) {
        if (!file.open() ||
            !writeStrips(file, striped.strips, layouts, dib.height(), striped.restartInterval) ||
            !file.commit(AtomicFile::Times::KeepReplaced))
            fail();
        return;
    }

    // The DIB is read where it lies: blue-green-red, its own row pitch, bottom row first.
    const Encoded whole = encodeRows(dib, 0, dib.height(), quality);
    raiseOnFailure(whole);
    if (!file.open() || !file.write(whole.bytes.get(), whole.size) ||
        !file.commit(AtomicFile::Times::KeepReplaced))
        fail();
}

} // namespace JpegWriter

} // namespace glanzer
