#include "output/dib_image.h"

#include "io/bmp_format.h"

#include <QRgb>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace glanzer {

namespace {

// One row of the picture into one row of the buffer. `Blue`, `Green` and `Red` give the
// source byte that holds each; `Step` the bytes per source pixel.
template <int Step, int Blue, int Green, int Red> void convertBytes(const uchar* src, uchar* dst, int width) {
    for (int x = 0; x < width; ++x, src += Step, dst += 3) {
        dst[0] = src[Blue];
        dst[1] = src[Green];
        dst[2] = src[Red];
    }
}

void convertRgb32(const uchar* src, uchar* dst, int width) {
    const auto* pixels = reinterpret_cast<const QRgb*>(src);
    int x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        // Eight pixels into three 64-bit words: this loop bounds the JPEG save of a large screen.
        for (; x + 8 <= width; x += 8, dst += 24) {
            std::uint64_t p[8];
            for (int i = 0; i < 8; ++i)
                p[i] = pixels[x + i] & 0xFFFFFF;
            const std::uint64_t words[3] = {p[0] | p[1] << 24 | p[2] << 48,
                                            p[2] >> 16 | p[3] << 8 | p[4] << 32 | p[5] << 56,
                                            p[5] >> 8 | p[6] << 16 | p[7] << 40};
            std::memcpy(dst, words, sizeof words);
        }
    }
    for (; x < width; ++x, dst += 3) {
        const QRgb p = pixels[x];
        dst[0] = static_cast<uchar>(qBlue(p));
        dst[1] = static_cast<uchar>(qGreen(p));
        dst[2] = static_cast<uchar>(qRed(p));
    }
}

using RowConverter = void (*)(const uchar*, uchar*, int);

// The formats whose rows can be read as they are; nullptr for the others.
RowConverter directConverter(QImage::Format format) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return convertRgb32;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return convertBytes<4, 2, 1, 0>;
    case QImage::Format_RGB888:
        return convertBytes<3, 2, 1, 0>;
    case QImage::Format_BGR888:
        return [](const uchar* src, uchar* dst, int width) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        };
    default:
        return nullptr;
    }
}

} // namespace

bool DibImage::create(int width, int height) {
    clear();
    constexpr long long maxBytes = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || (static_cast<long long>(width) * 3 + 3) > maxBytes)
        return false;
    const auto rowBytes = static_cast<long long>(bmpRowBytes(width));
    if (rowBytes * height > maxBytes)
        return false;
    // Not cleared: the conversion writes every byte once, and touching a large fresh buffer
    // twice costs as much as the conversion itself.
    m_bits = LargeBuffer::allocate(static_cast<std::size_t>(rowBytes * height));
    if (m_bits == nullptr)
        return false;
    m_width = width;
    m_height = height;
    m_bytesPerRow = static_cast<int>(rowBytes);
    return true;
}

bool DibImage::createFrom(const QImage& picture) {
    if (picture.isNull()) {
        clear();
        return false;
    }
    if (!create(picture.width(), picture.height()))
        return false;

    const auto stride = static_cast<std::size_t>(m_bytesPerRow);
    const std::size_t pixelBytes = static_cast<std::size_t>(m_width) * 3;
    auto rowOf = [&](int y) { return m_bits.get() + static_cast<std::size_t>(m_height - 1 - y) * stride; };
    auto finishRow = [&](uchar* dst) { std::fill(dst + pixelBytes, dst + stride, uchar{0}); };

    if (RowConverter convert = directConverter(picture.format())) {
        for (int y = 0; y < m_height; ++y) {
            uchar* dst = rowOf(y);
            convert(picture.constScanLine(y), dst, m_width);
            finishRow(dst);
        }
        return true;
    }

    // Other formats go through Qt's converter a strip at a time, so the whole picture is
    // still read once and the strip stays in the cache.
    constexpr int stripRows = 32;
    for (int top = 0; top < m_height; top += stripRows) {
        const int rows = std::min(stripRows, m_height - top);
        const QImage strip = picture.copy(0, top, m_width, rows).convertToFormat(QImage::Format_RGB32);
        if (strip.isNull()) {
            clear();
            return false;
        }
        for (int y = 0; y < rows; ++y) {
            uchar* dst = rowOf(top + y);
            convertRgb32(strip.constScanLine(y), dst, m_width);
            finishRow(dst);
        }
    }
    return true;
}

void DibImage::clear() {
    m_bits.reset();
    m_width = 0;
    m_height = 0;
    m_bytesPerRow = 0;
}

} // namespace glanzer
