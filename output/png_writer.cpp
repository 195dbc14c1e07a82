#include "output/png_writer.h"

#include "io/atomic_file.h"
#include "output/dib_image.h"

#include <spng.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace glanzer {

namespace PngWriter {

namespace {

// Measured on screenshots at 1920x1080 and 3840x2160 (bench/cli): unfiltered rows compress
// screen content (flat areas, text) best, every filter costing time and bytes. zlib's levels 1
// to 3 take the same time and 3 gives the smallest file of them; levels 4 to 9 halve the size
// but take twice the time or more, longer than all the rest of a capture.
constexpr int compressionLevel = 3;
constexpr int filterChoice = SPNG_FILTER_CHOICE_NONE;

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

struct Stream {
    const Sink& sink;
    QString failure;
};

int toSink(spng_ctx*, void* user, void* data, std::size_t size) {
    auto* stream = static_cast<Stream*>(user);
    stream->failure = stream->sink(data, size);
    return stream->failure.isEmpty() ? 0 : SPNG_IO_ERROR;
}

} // namespace

QString encode(const QImage& picture, const Sink& sink) {
    if (picture.isNull())
        return QString::fromUtf8(spng_strerror(SPNG_EWIDTH));
    const QImage rgb32 = picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32
                             ? picture
                             : picture.convertToFormat(QImage::Format_RGB32);
    if (rgb32.isNull())
        return QString::fromLocal8Bit(std::strerror(ENOMEM));

    const std::unique_ptr<spng_ctx, ContextDeleter> context(spng_ctx_new(SPNG_CTX_ENCODER));
    if (!context)
        return QString::fromLocal8Bit(std::strerror(ENOMEM));
    Stream stream{sink, {}};
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(rgb32.width());
    header.height = static_cast<std::uint32_t>(rgb32.height());
    header.bit_depth = 8;
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    int status = spng_set_png_stream(context.get(), toSink, &stream);
    if (status == 0)
        status = spng_set_ihdr(context.get(), &header);
    if (status == 0)
        status = spng_set_option(context.get(), SPNG_IMG_COMPRESSION_LEVEL, compressionLevel);
    if (status == 0)
        status = spng_set_option(context.get(), SPNG_FILTER_CHOICE, filterChoice);
    if (status == 0)
        status = spng_encode_image(context.get(), nullptr, 0, SPNG_FMT_PNG,
                                   SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);

    const int width = rgb32.width();
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 3);
    for (int y = 0; status == 0 && y < rgb32.height(); ++y) {
        rgb32RowToRgb(rgb32.constScanLine(y), row.data(), width);
        status = spng_encode_row(context.get(), row.data(), row.size());
        // The last row finishes the file and says so.
        if (status == SPNG_EOI && y == rgb32.height() - 1)
            status = 0;
    }
    if (status == 0)
        return {};
    return stream.failure.isEmpty() ? QString::fromUtf8(spng_strerror(status)) : stream.failure;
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
