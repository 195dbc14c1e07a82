#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

namespace glanzer {

// The one definition of the uncompressed 24-bit Windows bitmap this program writes: the file
// header and the BITMAPINFOHEADER, followed by blue-green-red rows, bottom row first, each
// padded to a multiple of four bytes.

inline constexpr std::size_t bmpHeadersSize = 14 + 40;

// Bytes one row of `width` pixels takes: width × 3 rounded up to a multiple of 4.
std::size_t bmpRowBytes(int width);

// The two headers of a `width` × `height` picture (both positive) whose pixels follow at once,
// with `pixelsPerMetre` as its resolution both ways (0: unknown). None when the file's size
// does not fit the header's 32 bits.
std::optional<std::array<std::uint8_t, bmpHeadersSize>> bmpHeaders(int width, int height,
                                                                   std::uint32_t pixelsPerMetre = 0);

} // namespace glanzer
