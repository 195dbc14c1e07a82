#include "output/bmp_writer.h"

#include "io/atomic_file.h"
#include "io/bmp_format.h"
#include "output/dib_image.h"

#include <QImage>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>

namespace glanzer {

namespace BmpWriter {

namespace {

QString systemReason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Bytes converted before each write: small enough to stay in the cache between the conversion
// and the kernel's copy, large enough that the calls cost nothing beside the copy.
constexpr std::size_t chunkBytes = 256 * 1024;

} // namespace

QString write(const QImage& picture, const QString& path) {
    if (picture.isNull())
        return systemReason(EINVAL);
    const int height = picture.height();
    const auto headers = bmpHeaders(picture.width(), height);
    if (!headers)
        return systemReason(EFBIG);
    const std::size_t rowBytes = bmpRowBytes(picture.width());
    const std::size_t rowsPerChunk = std::max<std::size_t>(1, chunkBytes / rowBytes);
    const std::unique_ptr<unsigned char[]> chunk(new (std::nothrow) unsigned char[rowsPerChunk * rowBytes]);
    if (!chunk)
        return systemReason(ENOMEM);

    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(headers->data(), headers->size()))
        return file.errorString();
    DibRows rows(picture);
    for (int y = height - 1; y >= 0;) {
        std::size_t filled = 0;
        for (; filled < rowsPerChunk && y >= 0; ++filled, --y)
            if (!rows.convert(y, chunk.get() + filled * rowBytes))
                return systemReason(ENOMEM);
        if (!file.write(chunk.get(), filled * rowBytes))
            return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

QString write(const DibImage& image, const QString& path) {
    if (image.bits() == nullptr)
        return systemReason(ENOMEM);
    const auto headers = bmpHeaders(image.width(), image.height());
    if (!headers)
        return systemReason(EFBIG);
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(headers->data(), headers->size()) ||
        !file.write(image.bits(), image.byteCount()) || !file.commit())
        return file.errorString();
    return {};
}

} // namespace BmpWriter

} // namespace glanzer
