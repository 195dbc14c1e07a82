#pragma once

#include "io/large_buffer.h"

#include <QImage>

#include <cstddef>

namespace glanzer {

// The rows of a picture as a DIB lays them out (blue-green-red, padded with zeros to a multiple
// of four bytes), made one at a time into memory of the caller's: a writer can stream them out
// without a copy of the whole picture. Reads the picture in place when its format allows, through
// Qt's converter a strip of rows at a time otherwise.
//
// The picture must outlive the object and stay unchanged while it is used.
class DibRows {
public:
    explicit DibRows(const QImage& picture);
    DibRows(const DibRows&) = delete;
    DibRows& operator=(const DibRows&) = delete;

    // Row `y` of the picture (0 is the top) into `out`, which holds bmpRowBytes(width) bytes.
    // False when the picture had to be converted and the memory for that could not be had.
    bool convert(int y, unsigned char* out);

private:
    using Converter = void (*)(const uchar*, uchar*, int);

    const QImage& m_picture;
    Converter m_direct;
    std::size_t m_pixelBytes;
    std::size_t m_rowBytes;
    // The rows of m_picture from m_stripTop in RGB32, when it cannot be read as it is.
    QImage m_strip;
    int m_stripTop = -1;
};

// A row of 0xAARRGGBB words (Qt's RGB32 and ARGB32) as red, green, blue bytes, the order PNG
// stores; the fourth byte dropped.
void rgb32RowToRgb(const uchar* src, uchar* dst, int width);

// A 24-bit device-independent bitmap: blue-green-red pixels, each row padded to a multiple
// of four bytes, the bottom row first, as a BMP file holds them. The JPEG encoder and the
// BMP writer read its buffer in place.
//
// The object owns its one buffer. The address from bits() stays valid until the next
// create or createFrom, or the object's end.
class DibImage {
public:
    DibImage() = default;
    DibImage(const DibImage&) = delete;
    DibImage& operator=(const DibImage&) = delete;

    // Makes a buffer of `width` × `height` pixels (contents left as they come), freeing any
    // earlier one first. False, and the object empty (0 × 0, no buffer), when the size is not
    // positive, too large to address, or the memory cannot be had.
    bool create(int width, int height);
    // Makes a buffer of the picture's size and fills it with the picture's pixels, converted
    // from any format in one pass; padding bytes are zero. False, and the object empty, for a
    // null picture or when the buffer cannot be made.
    bool createFrom(const QImage& picture);

    int width() const { return m_width; }
    int height() const { return m_height; }
    // Bytes from one row to the next: width × 3 rounded up to a multiple of 4.
    int bytesPerRow() const { return m_bytesPerRow; }
    // The whole buffer's size: bytesPerRow() × height().
    std::size_t byteCount() const { return static_cast<std::size_t>(m_bytesPerRow) * m_height; }
    // Null when the object is empty.
    unsigned char* bits() { return m_bits.get(); }
    const unsigned char* bits() const { return m_bits.get(); }

private:
    void clear();

    int m_width = 0;
    int m_height = 0;
    int m_bytesPerRow = 0;
    LargeBuffer::Pointer m_bits;
};

} // namespace glanzer
