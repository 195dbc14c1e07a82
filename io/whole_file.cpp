/*
 * Reads a whole file into a buffer reserved at its exact size through LargeBuffer, so that a big
 * file's buffer asks for huge pages; any short read yields an empty result.
 */
#include "io/whole_file.h"

#include "io/large_buffer.h"

#include <QFile>

namespace glanzer {

namespace WholeFile {

QByteArray read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    QByteArray bytes;
    LargeBuffer::reserve(bytes, size);
    bytes.resize(size);
    if (file.read(bytes.data(), size) != size)
        return {};
    return bytes;
}

} // namespace WholeFile

} // namespace glanzer
