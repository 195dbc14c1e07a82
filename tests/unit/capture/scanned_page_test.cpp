#include "capture/scanner_session.h"
#include "scanner_worker/scanned_page.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace glanzer;

using Scanner::PageLayout;

namespace {

std::vector<std::uint8_t> bgrOf(const PageLayout& layout, const std::vector<std::uint8_t>& line) {
    std::vector<std::uint8_t> bgr(static_cast<std::size_t>(layout.width) * 3, 0xEE);
    Scanner::toBgr(layout, line, bgr);
    return bgr;
}

PageLayout layout(PageLayout::Channels channels, int depth, int width, int bytesPerLine) {
    PageLayout l;
    l.channels = channels;
    l.depth = depth;
    l.width = width;
    l.bytesPerLine = bytesPerLine;
    return l;
}

} // namespace

TEST(ScannedPage, LinesBecomeBlueGreenRed) {
    using C = PageLayout::Channels;
    const std::uint16_t grey16[2] = {0x1300, 0xFFFF};
    std::vector<std::uint8_t> grey16Bytes(4);
    std::memcpy(grey16Bytes.data(), grey16, 4);
    const std::uint16_t rgb16[3] = {0x0000, 0x8100, 0x30FF};
    std::vector<std::uint8_t> rgb16Bytes(6);
    std::memcpy(rgb16Bytes.data(), rgb16, 6);

    struct Case {
        const char* name;
        PageLayout layout;
        std::vector<std::uint8_t> line;
        std::vector<std::uint8_t> bgr;
    };
    const Case cases[] = {
        {"grey 8", layout(C::Gray, 8, 2, 2), {0x00, 0x80}, {0, 0, 0, 0x80, 0x80, 0x80}},
        {"grey 16 rounds to 8 bits",
         layout(C::Gray, 16, 2, 4),
         grey16Bytes,
         {0x13, 0x13, 0x13, 0xFF, 0xFF, 0xFF}},
        // Line art: a set bit is black; the row's spare bits are ignored.
        {"line art", layout(C::Gray, 1, 3, 1), {0b1010'1111}, {0, 0, 0, 255, 255, 255, 0, 0, 0}},
        {"colour 8 swaps to BGR", layout(C::Rgb, 8, 1, 3), {1, 2, 3}, {3, 2, 1}},
        {"colour 16", layout(C::Rgb, 16, 1, 6), rgb16Bytes, {0x31, 0x80, 0x00}},
        {"colour 1: a set bit is full intensity",
         layout(C::Rgb, 1, 2, 1),
         {0b1001'1100},
         {0, 0, 255, 255, 255, 255}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bgrOf(c.layout, c.line), c.bgr) << c.name;
}

TEST(ScannedPage, OnlyLayoutsWithRoomForTheirPixelsAreValid) {
    using C = PageLayout::Channels;
    EXPECT_TRUE(layout(C::Rgb, 8, 10, 30).valid());
    EXPECT_TRUE(layout(C::Gray, 1, 9, 2).valid());
    EXPECT_FALSE(layout(C::Gray, 1, 9, 1).valid());
    EXPECT_FALSE(layout(C::Rgb, 16, 10, 59).valid());
    EXPECT_FALSE(layout(C::Gray, 4, 10, 10).valid());
    EXPECT_FALSE(layout(C::Gray, 8, 0, 10).valid());
}

// Lines become rows top to bottom; the padding at the end of each line is skipped.
TEST(ScannedPage, APageBecomesItsPicture) {
    const PageLayout rgb = layout(PageLayout::Channels::Rgb, 8, 1, 4);
    const std::vector<std::uint8_t> data = {10, 20, 30, 0xEE, 40, 50, 60, 0xEE};
    const QImage image = Scanner::pageImage(rgb, 2, 254, data);
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(0, 1), qRgb(40, 50, 60));
    EXPECT_EQ(image.dotsPerMeterX(), 10000);
    EXPECT_EQ(image.dotsPerMeterY(), 10000);
}

TEST(ScannedPage, APageThatCannotBeReadGivesNoPicture) {
    using C = PageLayout::Channels;
    struct Case {
        const char* name;
        PageLayout layout;
        int lines;
        std::size_t bytes;
    };
    const Case cases[] = {
        {"lines too short for their pixels", layout(C::Rgb, 8, 100, 30), 1, 30},
        {"depth that is not read", layout(C::Gray, 4, 10, 10), 1, 10},
        {"a line missing", layout(C::Rgb, 8, 10, 30), 3, 60},
        {"no data at all", layout(C::Gray, 8, 10, 10), 2, 0},
        {"no lines", layout(C::Gray, 8, 10, 10), 0, 10},
    };
    for (const Case& c : cases) {
        const std::vector<std::uint8_t> data(c.bytes, 0x7F);
        EXPECT_TRUE(Scanner::pageImage(c.layout, c.lines, 100, data).isNull()) << c.name;
    }
}
