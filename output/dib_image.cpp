#include "output/dib_image.h"

#include "io/bmp_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace glanzer {

namespace {

// One row of the picture into one row of the buffer. `Blue`, `Green` and `Red` give the
// source byte that holds each; `Step` the bytes per source pixel. Written so the compiler
// vectorises it: this loop bounds the BMP and GIF saves of a large screen.
template <int Step, int Blue, int Green, int Red>
[[gnu::always_inline]] inline void convertBytes(const uchar* __restrict src, uchar* __restrict dst,
                                                int width) {
    for (int x = 0; x < width; ++x) {
        dst[3 * x] = src[Step * x + Blue];
        dst[3 * x + 1] = src[Step * x + Green];
        dst[3 * x + 2] = src[Step * x + Red];
    }
}

// Vectorised with AVX2 where the processor has it (three times as fast as the baseline's SSE2),
// chosen once at load time.
#if defined(__x86_64__)
#define GLANZER_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define GLANZER_VECTOR_CLONES
#endif

// 0xAARRGGBB words.
GLANZER_VECTOR_CLONES void convertRgb32(const uchar* src, uchar* dst, int width) {
    if constexpr (std::endian::native == std::endian::little)
        convertBytes<4, 0, 1, 2>(src, dst, width);
    else
        convertBytes<4, 3, 2, 1>(src, dst, width);
}

} // namespace

GLANZER_VECTOR_CLONES void rgb32RowToRgb(const uchar* src, uchar* dst, int width) {
    if constexpr (std::endian::native == std::endian::little)
        convertBytes<4, 2, 1, 0>(src, dst, width);
    else
        convertBytes<4, 1, 2, 3>(src, dst, width);
}

namespace {

// Red, green, blue and a fourth byte, in memory order.
GLANZER_VECTOR_CLONES void convertRgbx8888(const uchar* src, uchar* dst, int width) {
    convertBytes<4, 2, 1, 0>(src, dst, width);
}

GLANZER_VECTOR_CLONES void convertRgb888(const uchar* src, uchar* dst, int width) {
    convertBytes<3, 2, 1, 0>(src, dst, width);
}

// The formats whose rows can be read as they are; nullptr for the others.
auto directConverter(QImage::Format format) -> void (*)(const uchar*, uchar*, int) {
    switch (format) {
    case QImage::Format_RGB32:
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
        return convertRgb32;
    case QImage::Format_RGBX8888:
    case QImage::Format_RGBA8888:
    case QImage::Format_RGBA8888_Premultiplied:
        return convertRgbx8888;
    case QImage::Format_RGB888:
        return convertRgb888;
    case QImage::Format_BGR888:
        return [](const uchar* src, uchar* dst, int width) {
            std::memcpy(dst, src, static_cast<size_t>(width) * 3);
        };
    default:
        return nullptr;
    }
}

// Rows the converter makes at a time for formats that cannot be read as they are: the strip stays
// in the cache while it is copied out.
constexpr int stripRows = 32;

} // namespace

DibRows::DibRows(const QImage& picture)
    : m_picture(picture)
    , m_direct(directConverter(picture.format()))
    , m_pixelBytes(static_cast<std::size_t>(picture.width()) * 3)
    , m_rowBytes(bmpRowBytes(picture.width())) {}

bool DibRows::convert(int y, unsigned char* out) {
    if (m_direct != nullptr) {
        m_direct(m_picture.constScanLine(y), out, m_picture.width());
    } else {
        if (m_stripTop < 0 || y < m_stripTop || y >= m_stripTop + m_strip.height()) {
            m_stripTop = y / stripRows * stripRows;
            m_strip = m_picture
                          .copy(0, m_stripTop, m_picture.width(),
                                std::min(stripRows, m_picture.height() - m_stripTop))
                          .convertToFormat(QImage::Format_RGB32);
            if (m_strip.isNull()) {
                m_stripTop = -1;
                return false;
            }
        }
        convertRgb32(m_strip.constScanLine(y - m_stripTop), out, m_picture.width());
    }
    std::fill(out + m_pixelBytes, out + m_rowBytes, uchar{0});
    return true;
}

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
    DibRows rows(picture);
    for (int y = 0; y < m_height; ++y) {
        if (!rows.convert(y, m_bits.get() + static_cast<std::size_t>(m_height - 1 - y) * m_bytesPerRow)) {
            clear();
            return false;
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
