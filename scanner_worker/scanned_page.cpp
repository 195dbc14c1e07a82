/*
 * Turns scanned lines, laid out as PageLayout describes, into blue-green-red bytes, either by
 * converting each line into a separate buffer (toBgr) or by reordering 8-bit colour lines in place
 * (swapRedAndBlue). PageLayout::valid checks that bytesPerLine can hold width pixels.
 * swapRedAndBlue makes that check itself, but toBgr does not: its caller must pass a valid layout,
 * a whole line and a bgr span of at least 3 × width bytes. sample reads one sample at any depth
 * and scales it to 8 bits.
 */
#include "scanner_worker/scanned_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace glanzer {

namespace Scanner {

namespace {

// Bits one pixel takes. For example, 16-bit colour takes 48 and 1-bit grey takes 1.
int bitsPerPixel(const PageLayout& layout) {
    return layout.depth * (layout.channels == PageLayout::Channels::Rgb ? 3 : 1);
}

// The i-th sample of a line, scaled to 8 bits.
std::uint8_t sample(const PageLayout& layout, std::span<const std::uint8_t> line, std::size_t i) {
    switch (layout.depth) {
    case 1:
        return (line[i / 8] >> (7 - i % 8)) & 1 ? 255 : 0;
    case 16: {
        std::uint16_t value;
        std::memcpy(&value, line.data() + 2 * i, sizeof value);
        // Rounded, not truncated: 0x8100 is nearer 128 than 129.
        return static_cast<std::uint8_t>((value * 255u + 32767u) / 65535u);
    }
    default:
        return line[i];
    }
}

} // namespace

bool PageLayout::valid() const {
    if (depth != 1 && depth != 8 && depth != 16)
        return false;
    if (width <= 0 || bytesPerLine <= 0)
        return false;
    // Widened to long long so that width × bits cannot overflow int. For example, 100 pixels of
    // 1-bit grey need 100 bits, which fit in 13 bytes per line (104 bits) but not in 12 (96).
    return static_cast<long long>(width) * bitsPerPixel(*this) <= 8LL * bytesPerLine;
}

void toBgr(const PageLayout& layout, std::span<const std::uint8_t> line, std::span<std::uint8_t> bgr) {
    const auto width = static_cast<std::size_t>(layout.width);
    if (layout.channels == PageLayout::Channels::Gray) {
        for (std::size_t x = 0; x < width; ++x) {
            std::uint8_t v = sample(layout, line, x);
            // Line art: a set bit is ink.
            if (layout.depth == 1)
                v = static_cast<std::uint8_t>(255 - v);
            bgr[3 * x] = bgr[3 * x + 1] = bgr[3 * x + 2] = v;
        }
        return;
    }
    if (layout.depth == 8) {
        // The common case, kept free of the per-sample switch so it runs at memory speed.
        const std::uint8_t* rgb = line.data();
        std::uint8_t* out = bgr.data();
        for (std::size_t x = 0; x < width; ++x, rgb += 3, out += 3) {
            out[0] = rgb[2];
            out[1] = rgb[1];
            out[2] = rgb[0];
        }
        return;
    }
    // Colour at depth 1 or 16 goes through sample. Samples 3x, 3x+1 and 3x+2 are red, green and
    // blue, so they are written in reverse.
    for (std::size_t x = 0; x < width; ++x) {
        bgr[3 * x] = sample(layout, line, 3 * x + 2);
        bgr[3 * x + 1] = sample(layout, line, 3 * x + 1);
        bgr[3 * x + 2] = sample(layout, line, 3 * x);
    }
}

void swapRedAndBlue(const PageLayout& layout, std::span<std::uint8_t> lines) {
    if (layout.channels != PageLayout::Channels::Rgb || layout.depth != 8 || !layout.valid())
        return;
    const auto lineBytes = static_cast<std::size_t>(layout.bytesPerLine);
    const auto width = static_cast<std::size_t>(layout.width);
    // The test is written as size minus offset so it cannot overflow. A trailing part shorter than
    // bytesPerLine ends the loop and stays untouched.
    for (std::size_t at = 0; lines.size() - at >= lineBytes; at += lineBytes) {
        std::uint8_t* pixel = lines.data() + at;
        for (std::size_t x = 0; x < width; ++x, pixel += 3)
            std::swap(pixel[0], pixel[2]);
    }
}

} // namespace Scanner

} // namespace glanzer
