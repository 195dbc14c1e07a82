#include "app/handed_picture.h"

#include <QBuffer>
#include <QImageReader>

namespace glanzer {

namespace HandedPicture {

namespace {

bool within(const QSize& size, const Bounds& bounds) {
    return size.width() > 0 && size.height() > 0 && size.width() <= bounds.maxSide &&
           size.height() <= bounds.maxSide && std::int64_t(size.width()) * size.height() <= bounds.maxPixels;
}

// Reads the bytes in place: the view outlives the reader.
struct Reader {
    explicit Reader(QByteArrayView png)
        : bytes(QByteArray::fromRawData(png.data(), png.size()))
        , buffer(&bytes) {
        buffer.open(QIODevice::ReadOnly);
        reader.setDevice(&buffer);
        reader.setFormat("png");
        reader.setDecideFormatFromContent(false);
    }
    QByteArray bytes;
    QBuffer buffer;
    QImageReader reader;
};

} // namespace

std::optional<QSize> size(QByteArrayView png, const Bounds& bounds) {
    if (png.isEmpty() || std::size_t(png.size()) > maxFileBytes)
        return std::nullopt;
    Reader r(png);
    if (!r.reader.canRead())
        return std::nullopt;
    const QSize told = r.reader.size();
    if (!within(told, bounds))
        return std::nullopt;
    return told;
}

QImage decode(QByteArrayView png, const Bounds& bounds) {
    const std::optional<QSize> told = size(png, bounds);
    if (!told)
        return {};
    Reader r(png);
    // Qt's own limit (256 MiB) would refuse a large screen; ours is checked above. In MiB,
    // rounded up, for eight bytes a pixel (a PNG of 16 bits a channel).
    const std::int64_t bytes = std::int64_t(told->width()) * told->height() * 8;
    r.reader.setAllocationLimit(int((bytes >> 20) + 1));
    QImage picture = r.reader.read();
    if (picture.size() != *told)
        return {};
    return picture;
}

} // namespace HandedPicture

} // namespace glanzer
