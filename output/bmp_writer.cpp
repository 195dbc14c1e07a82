#include "output/bmp_writer.h"

#include "io/atomic_file.h"
#include "io/bmp_format.h"
#include "output/dib_image.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace glanzer {

namespace BmpWriter {

QString write(const DibImage& image, const QString& path) {
    if (image.bits() == nullptr)
        return QString::fromLocal8Bit(std::strerror(ENOMEM));
    const auto headers = bmpHeaders(image.width(), image.height());
    if (!headers)
        return QString::fromLocal8Bit(std::strerror(EFBIG));
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(headers->data(), headers->size()) ||
        !file.write(image.bits(), image.byteCount()) || !file.commit())
        return file.errorString();
    return {};
}

} // namespace BmpWriter

} // namespace glanzer
