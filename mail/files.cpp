/*
 * Reads a whole existing file into one buffer, and gives an empty array when the file cannot be
 * opened, is empty or reads short.
 */
#include "mail/files.h"

#include "mail/large_buffer.h"

#include <QFile>

namespace Fichiers {

QByteArray ReadWholeFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::ExistingOnly))
        return {};
    const qint64 size = file.size();
    if (size <= 0)
        return {};
    QByteArray bytes;
    reserveLarge(bytes, size);
    bytes.resize(size);
    if (file.read(bytes.data(), size) != size)
        return {};
    return bytes;
}

} // namespace Fichiers
