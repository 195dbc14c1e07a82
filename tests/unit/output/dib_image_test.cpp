/*
 * Checks that DibImage turns a QImage of any format into a bottom-up, blue-green-red buffer with
 * zeroed row padding. numbered builds test pictures, and bufferPixel reads one pixel back from the
 * buffer, undoing the row flip and byte order. Other tests cover the row length rule, the size
 * accessors, creating the object again and refused sizes, which must leave it empty.
 */
#include "output/dib_image.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

using namespace glanzer;

namespace {

// A picture whose every pixel is distinct: red from x, green from y, blue from both.
QImage numbered(int width, int height, QImage::Format format) {
    // The picture is drawn in RGB32 and then converted. Lower-depth formats round the colours, but
    // each test compares with the converted picture's own pixels.
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + 3 * y) % 256));
    return image.convertToFormat(format);
}

// The pixel (x, y) of the picture as the buffer holds it, as QRgb.
QRgb bufferPixel(const DibImage& dib, int x, int y) {
    // Row y of the picture sits at buffer row height − 1 − y. With 70 rows, picture row 0 is
    // buffer row 69. Each pixel is stored blue, green, red, so p[2] is red.
    const unsigned char* p =
        dib.bits() + static_cast<size_t>(dib.height() - 1 - y) * dib.bytesPerRow() + x * 3;
    return qRgb(p[2], p[1], p[0]);
}

TEST(DibImage, RowIsWidthTimesThreeRoundedUpToFour) {
    struct Case {
        int width;
        int row;
    };
    // 1023 × 3 = 3069 is rounded up to 3072. 1024 × 3 is already 3072, so both widths share a row
    // length.
    for (const Case c : {Case{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1023, 3072}, {1024, 3072}}) {
        DibImage dib;
        ASSERT_TRUE(dib.create(c.width, 3)) << c.width;
        EXPECT_EQ(dib.bytesPerRow(), c.row) << c.width;
        EXPECT_EQ(dib.width(), c.width);
        EXPECT_EQ(dib.height(), 3);
        EXPECT_EQ(dib.byteCount(), static_cast<size_t>(c.row * 3)) << c.width;
        EXPECT_NE(dib.bits(), nullptr);
    }
}

TEST(DibImage, OneByOneHoldsFourBytes) {
    DibImage dib;
    ASSERT_TRUE(dib.createFrom(numbered(1, 1, QImage::Format_RGB32)));
    EXPECT_EQ(dib.byteCount(), 4u);
    // Pixel (0, 0) of numbered is black, so byte 0 is a zero blue. Bytes 1 to 2 are green and red,
    // and byte 3 is padding.
    const unsigned char* p = dib.bits();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 0) << "padding is zero";
}

// Every source format lands as blue-green-red, bottom row first, padding zero.
TEST(DibImage, AnyFormatBecomesBottomUpBlueGreenRed) {
    const QImage::Format formats[] = {
        QImage::Format_RGB32,
        QImage::Format_ARGB32,
        QImage::Format_ARGB32_Premultiplied,
        QImage::Format_RGB888,
        QImage::Format_BGR888,
        QImage::Format_RGBX8888,
        QImage::Format_RGBA8888,
        QImage::Format_RGB30,
        QImage::Format_RGBX64,
        QImage::Format_RGB666,
        QImage::Format_ARGB8565_Premultiplied,
    };
    for (int width : {1, 2, 3, 5, 67}) {
        for (QImage::Format format : formats) {
            const QImage picture = numbered(width, 70, format); // more rows than one strip of 32
            // The expected colours come from the source picture itself, so colours rounded by
            // RGB666 or RGB16 still compare equal.
            const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
            DibImage dib;
            ASSERT_TRUE(dib.createFrom(picture)) << format;
            ASSERT_EQ(dib.width(), width);
            ASSERT_EQ(dib.height(), 70);
            // Mismatches are counted so that a bad format reports once for each width, not once
            // for each pixel.
            int wrong = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += bufferPixel(dib, x, y) != expected.pixel(x, y);
            EXPECT_EQ(wrong, 0) << "format " << format << " width " << width;
            // Padding follows the pixel bytes at the same offset in every row, so the memory row
            // index y can be used directly without flipping.
            const int pad = dib.bytesPerRow() - width * 3;
            for (int y = 0; y < 70; ++y)
                for (int i = 0; i < pad; ++i)
                    EXPECT_EQ(dib.bits()[y * dib.bytesPerRow() + width * 3 + i], 0);
        }
    }
}

TEST(DibImage, FirstRowInMemoryIsTheBottomRow) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    for (int x = 0; x < 4; ++x)
        picture.setPixel(x, 1, qRgb(200, 100, 50));
    DibImage dib;
    ASSERT_TRUE(dib.createFrom(picture));
    // Width 4 gives 12 pixel bytes per row with no padding, so the two rows sit back to back. The
    // picture's bottom row (200, 100, 50) comes first as 50, 100, 200.
    const unsigned char bottomRowFirst[] = {50, 100, 200, 50, 100, 200, 50, 100, 200, 50, 100, 200,
                                            30, 20,  10,  30, 20,  10,  30, 20,  10,  30, 20,  10};
    EXPECT_EQ(std::memcmp(dib.bits(), bottomRowFirst, sizeof bottomRowFirst), 0);
}

TEST(DibImage, IndexedAndGreyPicturesKeepTheirColours) {
    QImage grey(9, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(x * 25 + y);
    // The highest grey value is 8 × 25 + 3 = 203, so none wraps. The indexed picture takes its
    // colours from a colour table.
    const QImage indexed = numbered(9, 4, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    for (const QImage& picture : {grey, indexed}) {
        DibImage dib;
        ASSERT_TRUE(dib.createFrom(picture));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(bufferPixel(dib, x, y), picture.pixel(x, y) | 0xff000000) << x << "," << y;
    }
}

TEST(DibImage, LifetimeAndRefusedSizes) {
    DibImage dib;
    EXPECT_EQ(dib.bits(), nullptr);
    ASSERT_TRUE(dib.create(8, 8));
    ASSERT_TRUE(dib.create(16, 2)); // the first buffer is freed, not kept beside
    EXPECT_EQ(dib.width(), 16);
    EXPECT_EQ(dib.byteCount(), 96u);

    // A refused size leaves the object empty, never with the last buffer's size.
    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {1 << 30, 1}, {100000, 100000}}) {
        // A fresh 16 × 2 buffer before each refused size makes sure there is a buffer that the
        // refusal must drop.
        ASSERT_TRUE(dib.create(16, 2));
        EXPECT_FALSE(dib.create(w, h)) << w << "x" << h;
        EXPECT_EQ(dib.bits(), nullptr);
        EXPECT_EQ(dib.width(), 0);
        EXPECT_EQ(dib.height(), 0);
        EXPECT_EQ(dib.byteCount(), 0u);
    }
    ASSERT_TRUE(dib.create(16, 2));
    EXPECT_FALSE(dib.createFrom(QImage()));
    EXPECT_EQ(dib.bits(), nullptr);
}

} // namespace
