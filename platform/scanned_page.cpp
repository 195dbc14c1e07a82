#include "platform/scanned_page.h"

#include "platform/atomic_file.h"
#include "platform/bmp_format.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Scanner {

namespace {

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
    for (std::size_t x = 0; x < width; ++x) {
        bgr[3 * x] = sample(layout, line, 3 * x + 2);
        bgr[3 * x + 1] = sample(layout, line, 3 * x + 1);
        bgr[3 * x + 2] = sample(layout, line, 3 * x);
    }
}

bool writeBmp(const ScannedPage& page, const ByteSink& write) {
    const PageLayout& layout = page.layout;
    const std::size_t rowBytes = bmpRowBytes(layout.width);
    const auto header = bmpHeaders(layout.width, page.height,
                                   static_cast<std::uint32_t>(std::lround(page.dotsPerInch / 0.0254)));
    // Rows are read straight from the buffer: a layout they cannot be read with, or a line
    // that is not all there, would read past it.
    const auto lineBytes = static_cast<std::size_t>(layout.bytesPerLine);
    if (!header || !layout.valid() || page.data.size() / lineBytes < static_cast<std::size_t>(page.height))
        return false;
    if (!write(*header))
        return false;

    // Bottom-up: the last scanned line comes first. Rows go out a batch at a time, so a
    // page never needs a second copy of itself.
    constexpr std::size_t batchBytes = 256 * 1024;
    const std::size_t rowsPerBatch = std::max<std::size_t>(1, batchBytes / rowBytes);
    std::vector<std::uint8_t> batch(rowsPerBatch * rowBytes, 0);
    std::size_t filled = 0;
    for (int y = page.height - 1; y >= 0; --y) {
        const std::span<const std::uint8_t> line(page.data.data() + static_cast<std::size_t>(y) * lineBytes,
                                                 lineBytes);
        toBgr(layout, line, std::span(batch).subspan(filled, rowBytes));
        filled += rowBytes;
        if (filled == batch.size() || y == 0) {
            if (!write(std::span(batch).first(filled)))
                return false;
            filled = 0;
        }
    }
    return true;
}

bool saveAsBmp(const ScannedPage& page, const QString& path) {
    if (page.height <= 0)
        return false;
    AtomicFile file(path);
    if (!file.open())
        return false;
    const bool written = writeBmp(page, [&file](std::span<const std::uint8_t> bytes) {
        return file.write(bytes.data(), bytes.size());
    });
    return written && file.commit();
}

} // namespace Scanner
