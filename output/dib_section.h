#pragma once

#include "platform/large_buffer.h"

#include <QImage>

#include <cstdint>

// The header that describes a DIB's pixels, as a BMP file carries it.
struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0; // positive: rows stored bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 24;
    std::uint32_t biCompression = 0; // BI_RGB
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

// A 24-bit device-independent bitmap: blue-green-red pixels, each row padded to a multiple
// of four bytes, the bottom row first. The JPEG encoder and the BMP writer read its buffer in
// place.
//
// The object owns its one buffer. The address from DIBSectionBitsPtr() stays valid until the
// next Create, ClearUp or the object's end.
class cDIBSection {
public:
    cDIBSection() = default;
    cDIBSection(const cDIBSection&) = delete;
    cDIBSection& operator=(const cDIBSection&) = delete;

    // Makes a buffer of `width` × `height` pixels (contents left as they come), freeing any
    // earlier one first. False, and the object empty, when the size is not positive, too
    // large to address, or the memory cannot be had.
    bool Create(int width, int height);
    // Makes a buffer of the picture's size and fills it with the picture's pixels, converted
    // from any format in one pass; padding bytes are zero. False, and the object empty, for a
    // null picture or when the buffer cannot be made.
    bool CreateFromPicture(const QImage& picture);
    // Frees the buffer. Width and height keep the last buffer's size.
    void ClearUp();

    // Bytes from one row to the next: width × 3 rounded up to a multiple of 4.
    int BytesPerScanLine() const { return (m_info.biWidth * 3 + 3) & ~3; }
    int Width() const { return m_info.biWidth; }
    int Height() const { return m_info.biHeight; }
    unsigned char* DIBSectionBitsPtr() { return m_bits.get(); }
    const unsigned char* DIBSectionBitsPtr() const { return m_bits.get(); }
    const BitmapInfoHeader& bitmapInfo() const { return m_info; }

private:
    BitmapInfoHeader m_info;
    LargeBuffer::Pointer m_bits;
};
