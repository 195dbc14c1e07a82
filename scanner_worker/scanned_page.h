#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace glanzer {

namespace Scanner {

// How a scanned page's samples are laid out, as the scanner sends them: lines top to
// bottom, each `bytesPerLine` long, samples of `depth` bits. Depth 1 packs eight pixels
// per byte, most significant bit first; depth 16 is in the host's byte order.
struct PageLayout {
    enum class Channels { Gray, Rgb };
    Channels channels = Channels::Gray;
    int depth = 8;
    int width = 0;
    int bytesPerLine = 0;

    // Whether rows of this layout can be turned into pixels.
    bool valid() const;
    bool operator==(const PageLayout&) const = default;
};

// Turns one scanned line into blue-green-red bytes (3 per pixel). A 1-bit grey sample of
// 1 is black; a 1-bit colour sample of 1 is full intensity.
void toBgr(const PageLayout& layout, std::span<const std::uint8_t> line, std::span<std::uint8_t> bgr);

// Swaps the red and blue samples of each pixel of whole 8-bit colour lines, in place: the
// lines then hold blue-green-red pixels, the padding after them left as it was. Lines of
// any other form, and the bytes of a last line not whole, are left as they are.
void swapRedAndBlue(const PageLayout& layout, std::span<std::uint8_t> lines);

} // namespace Scanner

} // namespace glanzer
