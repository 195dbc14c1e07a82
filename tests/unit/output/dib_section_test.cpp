/*
 * Checks that cDIBSection turns a QImage of any format into a bottom-up, blue-green-red buffer
 * with zeroed row padding. It also checks that the BitmapInfoHeader it keeps describes that
 * buffer. numbered and bufferPixel build a picture and read a pixel back, undoing the row flip and
 * byte order. The last test shows that ClearUp and refused sizes drop the buffer, while ClearUp
 * keeps the width and height.
 */
#include "output/dib_section.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// A picture whose every pixel is distinct: red from x, green from y, blue from both.
QImage numbered(int width, int height, QImage::Format format) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 37 % 256, y * 53 % 256, (x + 3 * y) % 256));
    return image.convertToFormat(format);
}

// The pixel (x, y) of the picture as the buffer holds it, as QRgb.
QRgb bufferPixel(const cDIBSection& dib, int x, int y) {
    const unsigned char* p =
        dib.DIBSectionBitsPtr() + static_cast<size_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine() + x * 3;
    return qRgb(p[2], p[1], p[0]);
}

TEST(DibSection, ScanLineIsWidthTimesThreeRoundedUpToFour) {
    struct Case {
        int width;
        int scanLine;
    };
    // 5 × 3 = 15 is rounded up to 16. 4 × 3 = 12 needs no padding, so widths 3 and 4 share a
    // 12-byte scan line.
    for (const Case c : {Case{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}, {1023, 3072}, {1024, 3072}}) {
        cDIBSection dib;
        ASSERT_TRUE(dib.Create(c.width, 3)) << c.width;
        EXPECT_EQ(dib.BytesPerScanLine(), c.scanLine) << c.width;
        EXPECT_EQ(dib.Width(), c.width);
        EXPECT_EQ(dib.Height(), 3);
        // biSizeImage counts the padded scan lines: for width 5, 16 × 3 = 48. A positive biHeight
        // marks the rows as stored bottom row first.
        const BitmapInfoHeader& info = dib.bitmapInfo();
        EXPECT_EQ(info.biSizeImage, static_cast<unsigned>(c.scanLine * 3)) << c.width;
        EXPECT_EQ(info.biSize, 40u);
        EXPECT_EQ(info.biHeight, 3) << "positive: bottom-up";
        EXPECT_EQ(info.biPlanes, 1);
        EXPECT_EQ(info.biBitCount, 24);
        EXPECT_EQ(info.biCompression, 0u);
        EXPECT_NE(dib.DIBSectionBitsPtr(), nullptr);
    }
}

TEST(DibSection, OneByOneHoldsFourBytes) {
    cDIBSection dib;
    // The only pixel is black, and a single 3-byte pixel still needs a 4-byte scan line.
    ASSERT_TRUE(dib.CreateFromPicture(numbered(1, 1, QImage::Format_RGB32)));
    EXPECT_EQ(dib.bitmapInfo().biSizeImage, 4u);
    const unsigned char* p = dib.DIBSectionBitsPtr();
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 0) << "padding is zero";
}

// Every source format lands as blue-green-red, bottom row first, padding zero.
TEST(DibSection, AnyFormatBecomesBottomUpBlueGreenRed) {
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
            // Comparing with the source's own RGB32 conversion lets lossy formats such as RGB666
            // pass when their rounded colours are copied faithfully.
            const QImage expected = picture.convertToFormat(QImage::Format_RGB32);
            cDIBSection dib;
            ASSERT_TRUE(dib.CreateFromPicture(picture)) << format;
            ASSERT_EQ(dib.Width(), width);
            ASSERT_EQ(dib.Height(), 70);
            int wrong = 0;
            for (int y = 0; y < 70; ++y)
                for (int x = 0; x < width; ++x)
                    wrong += bufferPixel(dib, x, y) != expected.pixel(x, y);
            EXPECT_EQ(wrong, 0) << "format " << format << " width " << width;
            // Padding is checked at the end of every scan line in memory. Its position does not
            // depend on whether the row is the top or the bottom.
            const int pad = dib.BytesPerScanLine() - width * 3;
            for (int y = 0; y < 70; ++y)
                for (int i = 0; i < pad; ++i)
                    EXPECT_EQ(dib.DIBSectionBitsPtr()[y * dib.BytesPerScanLine() + width * 3 + i], 0);
        }
    }
}

TEST(DibSection, FirstRowInMemoryIsTheBottomRow) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    for (int x = 0; x < 4; ++x)
        picture.setPixel(x, 1, qRgb(200, 100, 50));
    cDIBSection dib;
    ASSERT_TRUE(dib.CreateFromPicture(picture));
    // The second picture row is the bottom row, so its bytes 50, 100, 200 lead the buffer. Width 4
    // leaves no padding between the two scan lines.
    const unsigned char bottomRowFirst[] = {50, 100, 200, 50, 100, 200, 50, 100, 200, 50, 100, 200,
                                            30, 20,  10,  30, 20,  10,  30, 20,  10,  30, 20,  10};
    EXPECT_EQ(std::memcmp(dib.DIBSectionBitsPtr(), bottomRowFirst, sizeof bottomRowFirst), 0);
}

TEST(DibSection, IndexedAndGreyPicturesKeepTheirColours) {
    QImage grey(9, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 9; ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(x * 25 + y);
    const QImage indexed = numbered(9, 4, QImage::Format_RGB32).convertToFormat(QImage::Format_Indexed8);
    // Greyscale and indexed pictures take their colours from grey levels or a colour table, yet
    // their buffers must hold the same colours as pixel() reports.
    for (const QImage& picture : {grey, indexed}) {
        cDIBSection dib;
        ASSERT_TRUE(dib.CreateFromPicture(picture));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 9; ++x)
                EXPECT_EQ(bufferPixel(dib, x, y), picture.pixel(x, y) | 0xff000000) << x << "," << y;
    }
}

TEST(DibSection, LifetimeAndRefusedSizes) {
    cDIBSection dib;
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    ASSERT_TRUE(dib.Create(8, 8));
    ASSERT_TRUE(dib.Create(16, 2)); // the first buffer is freed, not kept beside
    EXPECT_EQ(dib.Width(), 16);
    EXPECT_EQ(dib.bitmapInfo().biSizeImage, 96u);

    // ClearUp frees the pixels but keeps Width and Height, so the size alone does not show that a
    // buffer exists.
    dib.ClearUp();
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    EXPECT_EQ(dib.Width(), 16) << "the size outlives the buffer";
    EXPECT_EQ(dib.Height(), 2);

    for (auto [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {1 << 30, 1}, {100000, 100000}}) {
        // Unlike DibImage, no buffer is made again before each refused size, so these only check
        // that a refusal leaves no pointer behind.
        EXPECT_FALSE(dib.Create(w, h)) << w << "x" << h;
        EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
    }
    EXPECT_FALSE(dib.CreateFromPicture(QImage()));
    EXPECT_EQ(dib.DIBSectionBitsPtr(), nullptr);
}

} // namespace
