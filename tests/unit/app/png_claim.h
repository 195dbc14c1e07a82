#pragma once

#include <QByteArray>
#include <QtEndian>

namespace PngClaim {

// The checksum PNG chunks end with (ISO 3309), bit by bit.
inline quint32 crc32(const char* data, int size) {
    quint32 crc = 0xFFFFFFFFu;
    for (int i = 0; i < size; ++i) {
        crc ^= quint8(data[i]);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The PNG's header chunk rewritten to claim `width` x `height`, with its checksum made good.
inline QByteArray claiming(QByteArray png, quint32 width, quint32 height) {
    // Signature (8), chunk length (4), "IHDR" (4), then width and height.
    qToBigEndian(width, png.data() + 16);
    qToBigEndian(height, png.data() + 20);
    qToBigEndian(crc32(png.constData() + 12, 17), png.data() + 29);
    return png;
}

} // namespace PngClaim
