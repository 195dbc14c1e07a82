// A scanned page's picture from any layout and bytes: a layout that valid() refuses, or lines
// that are not all there, give no picture; otherwise the picture is as large as the page, each
// row where it was scanned.
#include "fuzz_support.h"

#include "capture/scanner_session.h"
#include "scanner_worker/scanned_page.h"

#include <QImage>

#include <algorithm>
#include <vector>

using namespace glanzer;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    Scanner::PageLayout layout;
    layout.channels =
        input.ConsumeBool() ? Scanner::PageLayout::Channels::Rgb : Scanner::PageLayout::Channels::Gray;
    // Mostly small, plausible pages; sometimes any int at all.
    const bool plausible = input.ConsumeBool();
    constexpr int depths[] = {1, 8, 16};
    layout.depth = plausible ? depths[input.ConsumeIntegralInRange(0, 2)] : input.ConsumeIntegral<int>();
    layout.width = plausible ? input.ConsumeIntegralInRange(0, 64) : input.ConsumeIntegral<int>();
    layout.bytesPerLine = plausible ? input.ConsumeIntegralInRange(0, 400) : input.ConsumeIntegral<int>();
    const int lines = plausible ? input.ConsumeIntegralInRange(0, 64) : input.ConsumeIntegral<int>();
    const double dotsPerInch = input.ConsumeFloatingPointInRange<double>(0, 10000);
    const bool complete = input.ConsumeBool();
    std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

    const auto lineBytes = static_cast<std::size_t>(std::max(layout.bytesPerLine, 0));
    const auto lineCount = static_cast<std::size_t>(std::max(lines, 0));
    const bool fits = lineBytes * lineCount <= (1u << 20);
    if (complete && fits)
        bytes.resize(std::max(bytes.size(), lineBytes * lineCount), 0x5A);
    const bool whole = fits && bytes.size() >= lineBytes * lineCount;
    // A page too large to test quickly is left out.
    if (qint64(std::max(layout.width, 0)) * lineCount > 65536)
        return 0;

    const QImage image = Scanner::pageImage(layout, lines, dotsPerInch, bytes);
    if (!layout.valid() || !whole || lines <= 0) {
        require(image.isNull(), "a page that cannot be read whole gives no picture");
        return 0;
    }
    require(image.width() == layout.width && image.height() == lines, "the picture is as large as the page");
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(layout.width) * 3);
    for (int y = 0; y < lines; ++y) {
        Scanner::toBgr(layout, std::span(bytes).subspan(std::size_t(y) * lineBytes, lineBytes), bgr);
        for (int x = 0; x < layout.width; ++x)
            require(image.pixel(x, y) == qRgb(bgr[3 * x + 2], bgr[3 * x + 1], bgr[3 * x]),
                    "each row is where it was scanned");
    }
    return 0;
}
