#include "app/picture_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace glanzer {

namespace PictureFile {

namespace {

bool within(const QSize& size, const HandedPicture::Bounds& bounds) {
    return size.width() > 0 && size.height() > 0 && size.width() <= bounds.maxSide &&
           size.height() <= bounds.maxSide && std::int64_t(size.width()) * size.height() <= bounds.maxPixels;
}

// A JPEG decoder fills what is missing of a file cut short with grey and calls it a success:
// a whole file ends with its end-of-image marker. The marker cannot occur inside the
// compressed data, where every 0xFF byte is followed by 0x00 or a restart marker.
bool jpegIsWhole(QByteArrayView bytes) {
    constexpr qsizetype tail = 64;
    const QByteArrayView end = bytes.size() > tail ? bytes.last(tail) : bytes;
    return end.indexOf(QByteArrayView("\xff\xd9", 2)) >= 0;
}

} // namespace

QImage decode(QByteArrayView bytes, const HandedPicture::Bounds& bounds) {
    if (bytes.isEmpty() || std::size_t(bytes.size()) > HandedPicture::maxFileBytes)
        return {};
    QByteArray data = QByteArray::fromRawData(bytes.data(), bytes.size());
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (format != "png" && format != "jpeg" && format != "bmp" && format != "gif")
        return {};
    if (format == "jpeg" && !jpegIsWhole(bytes))
        return {};
    const QSize told = reader.size();
    if (!within(told, bounds))
        return {};
    // Qt's own limit (256 MiB) would refuse a large screen; ours is checked above. In MiB,
    // rounded up, for eight bytes a pixel (16 bits a channel).
    const std::int64_t most = std::int64_t(told.width()) * told.height() * 8;
    reader.setAllocationLimit(int((most >> 20) + 1));
    QImage picture = reader.read();
    if (picture.size() != told)
        return {};
    return picture;
}

QImage read(const QString& path, const HandedPicture::Bounds& bounds) {
    const QFileInfo info(path);
    // A device or a pipe could give bytes without end.
    if (!info.isFile() || std::size_t(info.size()) > HandedPicture::maxFileBytes)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (bytes.size() != info.size())
        return {};
    return PictureFile::decode(bytes, bounds);
}

} // namespace PictureFile

} // namespace glanzer
