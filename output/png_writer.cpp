#include "output/png_writer.h"

#include "io/atomic_file.h"
#include "output/dib_image.h"

#include <QScopeGuard>

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <system_error>
#include <thread>
#include <vector>

namespace glanzer {

namespace PngWriter {

namespace {

// Measured on screenshots at 1920x1080 and 3840x2160 (bench/cli): unfiltered rows compress
// screen content (flat areas, text) best, every filter costing time and bytes. zlib's levels 1
// to 3 take the same time and 3 gives the smallest file of them; levels 4 to 9 halve the size
// but take twice the time or more, longer than all the rest of a capture.
constexpr int compressionLevel = 3;

// The rows are compressed in strips on every core, as pigz does: each strip is a run of raw
// deflate blocks ending on a byte boundary (a sync flush), so the strips joined make one zlib
// stream, and each starts with the 32 KiB before it as its dictionary, so that the file is as
// small as from one stream. The number of strips follows the height alone: the same picture
// gives the same bytes on every machine.
constexpr int rowsPerStrip = 128;
constexpr int maxStrips = 8;
constexpr std::size_t deflateWindow = 32768;

// The largest IDAT chunk written; decoders join them.
constexpr std::size_t maxChunkData = std::size_t(1) << 24;

struct Strip {
    int first = 0;
    int rows = 0;
    std::vector<unsigned char> deflated;
    uLong adler = adler32(0, nullptr, 0);
    bool failed = false;
};

// Row `y` as PNG stores it unfiltered: the filter byte 0, then red, green and blue.
void storedRow(const QImage& rgb32, int y, unsigned char* out) {
    out[0] = 0;
    rgb32RowToRgb(rgb32.constScanLine(y), out + 1, rgb32.width());
}

// Feeds what `z` holds to deflate with `flush`, growing `out` as it fills.
bool pump(z_stream& z, std::vector<unsigned char>& out, int flush) {
    for (;;) {
        if (z.total_out == out.size())
            out.resize(out.size() * 2);
        z.next_out = out.data() + z.total_out;
        z.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - z.total_out, UINT_MAX));
        const int status = deflate(&z, flush);
        if (status == Z_STREAM_ERROR)
            return false;
        if (flush == Z_FINISH ? status == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}

void deflateStrip(const QImage& rgb32, Strip& strip, bool last) {
    const std::size_t rowBytes = 1 + std::size_t(3) * std::size_t(rgb32.width());
    z_stream z{};
    if (deflateInit2(&z, compressionLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        strip.failed = true;
        return;
    }
    const auto end = qScopeGuard([&z] { deflateEnd(&z); });
    std::vector<unsigned char> row(rowBytes);
    if (strip.first > 0) {
        const int before = int(std::min<std::size_t>((deflateWindow + rowBytes - 1) / rowBytes, strip.first));
        std::vector<unsigned char> history(std::size_t(before) * rowBytes);
        for (int i = 0; i < before; ++i)
            storedRow(rgb32, strip.first - before + i, history.data() + std::size_t(i) * rowBytes);
        const std::size_t used = std::min(deflateWindow, history.size());
        deflateSetDictionary(&z, history.data() + history.size() - used, static_cast<uInt>(used));
    }
    strip.deflated.resize(std::size_t(strip.rows) * rowBytes / 8 + 4096);
    for (int y = strip.first; y < strip.first + strip.rows; ++y) {
        storedRow(rgb32, y, row.data());
        strip.adler = adler32_z(strip.adler, row.data(), rowBytes);
        z.next_in = row.data();
        z.avail_in = static_cast<uInt>(rowBytes);
        const bool lastRow = y == strip.first + strip.rows - 1;
        if (!pump(z, strip.deflated, !lastRow ? Z_NO_FLUSH : last ? Z_FINISH : Z_SYNC_FLUSH)) {
            strip.failed = true;
            return;
        }
    }
    strip.deflated.resize(z.total_out);
}

void putBigEndian(unsigned char* at, std::uint32_t value) {
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

// Hands one chunk to the sink: its length, type, the pieces of its data in order, its CRC.
QString writeChunk(const Sink& sink, const char* type,
                   std::initializer_list<std::pair<const void*, std::size_t>> data) {
    std::size_t length = 0;
    for (const auto& [bytes, size] : data)
        length += size;
    std::array<unsigned char, 8> head{};
    putBigEndian(head.data(), static_cast<std::uint32_t>(length));
    std::memcpy(head.data() + 4, type, 4);
    uLong crc = crc32(0, head.data() + 4, 4);
    for (const auto& [bytes, size] : data)
        crc = crc32_z(crc, static_cast<const Bytef*>(bytes), size);
    std::array<unsigned char, 4> tail{};
    putBigEndian(tail.data(), static_cast<std::uint32_t>(crc));
    if (QString failure = sink(head.data(), head.size()); !failure.isEmpty())
        return failure;
    for (const auto& [bytes, size] : data)
        if (size > 0)
            if (QString failure = sink(bytes, size); !failure.isEmpty())
                return failure;
    return sink(tail.data(), tail.size());
}

} // namespace

QString encode(const QImage& picture, const Sink& sink) {
    if (picture.isNull())
        return QString::fromLocal8Bit(std::strerror(EINVAL));
    const QImage rgb32 = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb32.isNull())
        return QString::fromLocal8Bit(std::strerror(ENOMEM));

    const int height = rgb32.height();
    const int count = std::clamp(height / rowsPerStrip, 1, maxStrips);
    std::vector<Strip> strips(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        strips[i].first = int(qint64(height) * i / count);
        strips[i].rows = int(qint64(height) * (i + 1) / count) - strips[i].first;
    }
    std::atomic<int> next = 0;
    const auto work = [&] {
        for (int i = next++; i < count; i = next++)
            deflateStrip(rgb32, strips[i], i == count - 1);
    };
    {
        const int helpers = std::min<int>(count, int(std::max(1U, std::thread::hardware_concurrency()))) - 1;
        std::vector<std::jthread> threads;
        try {
            for (int i = 0; i < helpers; ++i)
                threads.emplace_back(work);
        } catch (const std::system_error&) {
            // No more threads to be had: those running and this one share the strips left.
        }
        work();
    }
    if (std::any_of(strips.begin(), strips.end(), [](const Strip& s) { return s.failed; }))
        return QString::fromLocal8Bit(std::strerror(ENOMEM));

    static constexpr unsigned char signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (QString failure = sink(signature, sizeof signature); !failure.isEmpty())
        return failure;
    // 8-bit RGB, deflate, adaptive filtering (each row says it is unfiltered), not interlaced.
    std::array<unsigned char, 13> header{};
    putBigEndian(header.data(), static_cast<std::uint32_t>(rgb32.width()));
    putBigEndian(header.data() + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;
    header[9] = 2;
    if (QString failure = writeChunk(sink, "IHDR", {{header.data(), header.size()}}); !failure.isEmpty())
        return failure;

    // The zlib header (deflate with a 32 KiB window, no dictionary), then the strips in order,
    // then the checksum of all the rows.
    static constexpr unsigned char zlibHeader[] = {0x78, 0x5e};
    uLong adler = strips.front().adler;
    for (std::size_t i = 1; i < strips.size(); ++i)
        adler = adler32_combine(adler, strips[i].adler,
                                z_off_t(strips[i].rows) * (1 + z_off_t(3) * rgb32.width()));
    std::array<unsigned char, 4> checksum{};
    putBigEndian(checksum.data(), static_cast<std::uint32_t>(adler));
    for (std::size_t i = 0; i < strips.size(); ++i) {
        const std::vector<unsigned char>& data = strips[i].deflated;
        for (std::size_t at = 0; at < data.size() || at == 0; at += maxChunkData) {
            const std::size_t size = std::min(maxChunkData, data.size() - at);
            const bool first = i == 0 && at == 0;
            const bool last = i + 1 == strips.size() && at + size == data.size();
            const QString failure = writeChunk(sink, "IDAT",
                                               {{zlibHeader, first ? sizeof zlibHeader : 0},
                                                {data.data() + at, size},
                                                {checksum.data(), last ? checksum.size() : 0}});
            if (!failure.isEmpty())
                return failure;
        }
    }
    return writeChunk(sink, "IEND", {});
}

QByteArray toBytes(const QImage& picture) {
    QByteArray bytes;
    const QString reason = encode(picture, [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), static_cast<qsizetype>(size));
        return QString();
    });
    return reason.isEmpty() ? bytes : QByteArray();
}

QString write(const QImage& picture, const QString& path) {
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open())
        return file.errorString();
    const QString reason = encode(picture, [&file](const void* data, std::size_t size) {
        return file.write(data, size) ? QString() : file.errorString();
    });
    if (!reason.isEmpty())
        return reason;
    return file.commit() ? QString() : file.errorString();
}

} // namespace PngWriter

} // namespace glanzer
