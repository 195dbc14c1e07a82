// The scanned-page writer on any layout and bytes: a layout that valid() refuses, or lines
// that are not all there, write nothing; otherwise the BMP is as long as its headers say, and
// Qt's decoder reads it as the page, bottom row last.
#include "fuzz_support.h"

#include "platform/bmp_format.h"
#include "platform/scanned_page.h"

#include <QImage>
#include <QtEndian>

#include <vector>

namespace {

std::uint32_t le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return qFromLittleEndian<std::uint32_t>(bytes.data() + at);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    ScannedPage page;
    page.layout.channels =
        input.ConsumeBool() ? Scanner::PageLayout::Channels::Rgb : Scanner::PageLayout::Channels::Gray;
    // Mostly small, plausible pages; sometimes any int at all.
    const bool plausible = input.ConsumeBool();
    constexpr int depths[] = {1, 8, 16};
    page.layout.depth = plausible ? depths[input.ConsumeIntegralInRange(0, 2)] : input.ConsumeIntegral<int>();
    page.layout.width = plausible ? input.ConsumeIntegralInRange(0, 64) : input.ConsumeIntegral<int>();
    page.layout.bytesPerLine =
        plausible ? input.ConsumeIntegralInRange(0, 400) : input.ConsumeIntegral<int>();
    page.height = plausible ? input.ConsumeIntegralInRange(0, 64) : input.ConsumeIntegral<int>();
    page.dotsPerInch = input.ConsumeFloatingPoint<double>();
    const bool complete = input.ConsumeBool();
    const std::vector<std::uint8_t> samples = input.ConsumeRemainingBytes<std::uint8_t>();

    // The lines a real page holds, from the fuzzer's bytes; or just the bytes there are.
    const auto lineBytes = static_cast<std::size_t>(std::max(page.layout.bytesPerLine, 0));
    const auto lines = static_cast<std::size_t>(std::max(page.height, 0));
    const bool fits = lineBytes * lines <= (1u << 20);
    page.data.assign(samples.begin(), samples.end());
    if (complete && fits)
        page.data.resize(lineBytes * lines, 0x5A);
    const bool whole = fits && page.data.size() >= lineBytes * lines;

    std::vector<std::uint8_t> written;
    const bool ok = Scanner::writeBmp(page, [&written](std::span<const std::uint8_t> bytes) {
        written.insert(written.end(), bytes.begin(), bytes.end());
        return true;
    });
    const std::size_t pixelBytes = bmpRowBytes(page.layout.width) * lines;
    if (!page.layout.valid() || !whole || page.height <= 0 || bmpHeadersSize + pixelBytes > 0xFFFFFFFFu) {
        require(!ok, "a page that cannot be read whole is refused");
        return 0;
    }
    require(ok, "a valid page is written");
    require(written.size() == bmpHeadersSize + pixelBytes, "the file holds the headers and every row");
    require(written[0] == 'B' && written[1] == 'M' && le32(written, 2) == written.size(),
            "the file header gives the file's size");
    require(le32(written, 10) == bmpHeadersSize && le32(written, 34) == pixelBytes,
            "the pixels start after the headers and fill the rest");
    require(le32(written, 18) == std::uint32_t(page.layout.width) &&
                le32(written, 22) == std::uint32_t(page.height),
            "the headers give the page's size");

    if (qint64(page.layout.width) * page.height > 65536)
        return 0; // decoding a large page would slow the search down
    const QImage decoded = QImage::fromData(written.data(), int(written.size()), "BMP");
    require(decoded.width() == page.layout.width && decoded.height() == page.height,
            "Qt reads the page's size");
    std::vector<std::uint8_t> bgr(bmpRowBytes(page.layout.width));
    for (int y = 0; y < page.height; ++y) {
        Scanner::toBgr(page.layout, std::span(page.data).subspan(std::size_t(y) * lineBytes, lineBytes), bgr);
        for (int x = 0; x < page.layout.width; ++x)
            require(decoded.pixel(x, y) == qRgb(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]),
                    "each row is where it was scanned");
    }
    return 0;
}
