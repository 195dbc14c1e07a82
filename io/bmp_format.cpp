/*
 * Builds the 54 bytes that open an uncompressed 24-bit bitmap, and the caller writes the padded
 * rows right after them. bmpHeaders sizes the pixel area with bmpRowBytes, so the sizes in the
 * headers always agree with the row length a writer gets from the same function.
 */
#include "io/bmp_format.h"

#include <QtEndian>

namespace glanzer {

std::size_t bmpRowBytes(int width) {
    // Adding 3 and then clearing the two low bits rounds up to a multiple of 4: width 5 gives 15 +
    // 3 = 18, which masks down to 16 bytes, one of them padding.
    return (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
}

std::optional<std::array<std::uint8_t, bmpHeadersSize>> bmpHeaders(int width, int height,
                                                                   std::uint32_t pixelsPerMetre) {
    const std::size_t pixelBytes = bmpRowBytes(width) * static_cast<std::size_t>(height);
    // The file-size field at offset 2 and the image-size field at offset 34 hold only 32 bits, so
    // a picture whose headers and pixels exceed that gets no headers at all.
    if (width <= 0 || height <= 0 || bmpHeadersSize + pixelBytes > 0xFFFFFFFFu)
        return std::nullopt;
    std::array<std::uint8_t, bmpHeadersSize> h{};
    const auto put32 = [&h](std::size_t at, std::uint32_t value) { qToLittleEndian(value, h.data() + at); };
    const auto put16 = [&h](std::size_t at, std::uint16_t value) { qToLittleEndian(value, h.data() + at); };
    // BITMAPFILEHEADER: "BM", the file's size, two reserved words, where the pixels start.
    h[0] = 'B';
    h[1] = 'M';
    put32(2, static_cast<std::uint32_t>(bmpHeadersSize + pixelBytes));
    put32(10, bmpHeadersSize);
    // BITMAPINFOHEADER: a positive height stores the rows bottom-up; compression 0 is BI_RGB.
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(34, static_cast<std::uint32_t>(pixelBytes));
    put32(38, pixelsPerMetre);
    put32(42, pixelsPerMetre);
    return h;
}

} // namespace glanzer
