/*
 * Checks how raw scanner lines become a picture. toBgr turns one line of any supported form into
 * 8-bit blue-green-red, and PageLayout::valid decides whether a layout has room for its pixels.
 * swapRedAndBlue reorders 8-bit colour lines in place. pageImage builds a QImage either from a
 * byte vector or from a LargeBuffer it takes over, and the buffer tests hold both routes to the
 * same rows pixel by pixel.
 */
#include "capture/scanner_session.h"
#include "scanner_worker/scanned_page.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

using namespace glanzer;

using Scanner::PageLayout;

namespace {

// The output starts filled with 0xEE, so any pixel byte that toBgr leaves unwritten shows as a
// mismatch instead of passing as zero.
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
    // The 16-bit samples are copied with memcpy, so their bytes lie in the host's own order.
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
    // The 16-bit cases expect rounding to the nearest 8-bit value, not the high byte. 0x30FF is
    // 12543, and 12543/257 is about 48.8, which gives 0x31. Likewise 0x8100 gives 0x80, not 0x81.
    // In colour 1 each pixel takes three bits: 100 is red alone (blue-green-red 0,0,255) and 111
    // is white, and the last two bits are spare.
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

// Ten 8-bit colour pixels need 30 bytes, and at 16 bits they need 60, so 59 fails. Nine line-art
// pixels need 9 bits, rounded up to 2 bytes, so 1 fails. Depth 4 and width 0 are refused outright.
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
    // Each line holds one pixel in four bytes, so it carries one pad byte (0xEE) that must not
    // reach the picture.
    const PageLayout rgb = layout(PageLayout::Channels::Rgb, 8, 1, 4);
    const std::vector<std::uint8_t> data = {10, 20, 30, 0xEE, 40, 50, 60, 0xEE};
    // 254 dots an inch is 10000 dots a metre (254 / 0.0254), the value the resolution checks
    // expect.
    const QImage image = Scanner::pageImage(rgb, 2, 254, data);
    ASSERT_EQ(image.size(), QSize(1, 2));
    EXPECT_EQ(image.pixel(0, 0), qRgb(10, 20, 30));
    EXPECT_EQ(image.pixel(0, 1), qRgb(40, 50, 60));
    EXPECT_EQ(image.dotsPerMeterX(), 10000);
    EXPECT_EQ(image.dotsPerMeterY(), 10000);
}

// Whole 8-bit colour lines become blue-green-red where they lie; their padding, a last line
// not yet whole and lines of other forms stay as they are.
TEST(ScannedPage, RedAndBlueSwapInWholeColourLines) {
    using C = PageLayout::Channels;
    struct Case {
        const char* name;
        PageLayout layout;
        std::vector<std::uint8_t> lines;
        std::vector<std::uint8_t> swapped;
    };
    // Seven bytes a line hold two pixels and one pad byte. Seventeen bytes are two whole lines
    // plus three bytes of a third, and those three stay unswapped.
    const Case cases[] = {
        {"padded lines, the last one not whole",
         layout(C::Rgb, 8, 2, 7),
         {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 13, 14, 15},
         {3, 2, 1, 6, 5, 4, 0xEE, 9, 8, 7, 12, 11, 10, 0xEE, 13, 14, 15}},
        {"grey", layout(C::Gray, 8, 3, 3), {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
        {"16-bit colour", layout(C::Rgb, 16, 1, 6), {1, 2, 3, 4, 5, 6}, {1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> lines = c.lines;
        Scanner::swapRedAndBlue(c.layout, lines);
        EXPECT_EQ(lines, c.swapped) << c.name;
    }
}

// A page received into a buffer of its own: 8-bit colour lines, put in order, are the
// picture's pixels as they lie, padding and all, with no copy; other forms are converted as
// above, and either way the picture shows the same rows.
TEST(ScannedPage, APageInItsBufferBecomesItsPicture) {
    using C = PageLayout::Channels;
    struct Case {
        const char* name;
        PageLayout layout;
        std::vector<std::uint8_t> data;
        bool inPlace;
    };
    const Case cases[] = {
        {"8-bit colour, padded lines",
         layout(C::Rgb, 8, 2, 7),
         {1, 2, 3, 4, 5, 6, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE},
         true},
        {"8-bit grey", layout(C::Gray, 8, 3, 3), {0, 128, 255, 1, 2, 3}, false},
        {"16-bit colour",
         layout(C::Rgb, 16, 1, 6),
         {0, 0, 0xFF, 0xFF, 0, 0x80, 0xFF, 0xFF, 0, 0, 0, 0},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int lines = 2;
        const QImage expected = Scanner::pageImage(c.layout, lines, 300, c.data);
        ASSERT_FALSE(expected.isNull());
        // The same bytes are copied into a LargeBuffer and swapped there first, because the buffer
        // route is expected to take 8-bit colour bytes as they lie.
        LargeBuffer::Pointer buffer = LargeBuffer::allocate(c.data.size());
        std::memcpy(buffer.get(), c.data.data(), c.data.size());
        Scanner::swapRedAndBlue(c.layout, std::span(buffer.get(), c.data.size()));
        // The address is taken before the move, so the picture's pixels can be compared with the
        // buffer they came from.
        const unsigned char* bytes = buffer.get();
        const QImage image = Scanner::pageImage(c.layout, lines, 300, std::move(buffer));
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_EQ(image.constBits() == bytes, c.inPlace);
        for (int y = 0; y < lines; ++y)
            for (int x = 0; x < image.width(); ++x)
                EXPECT_EQ(image.pixel(x, y), expected.pixel(x, y)) << x << ',' << y;
        EXPECT_EQ(image.dotsPerMeterX(), expected.dotsPerMeterX());
    }
    // Refused like its copy: the buffer goes with the refusal.
    EXPECT_TRUE(Scanner::pageImage(layout(C::Rgb, 8, 100, 30), 1, 100, LargeBuffer::allocate(30)).isNull());
    EXPECT_TRUE(Scanner::pageImage(layout(C::Rgb, 8, 1, 3), 1, 100, LargeBuffer::Pointer()).isNull());
}

// A null image is expected when the layout is not valid, when there are no lines, or when the data
// is shorter than lines × bytesPerLine (three 30-byte lines need 90 bytes, not 60).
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
