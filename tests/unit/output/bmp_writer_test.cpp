#include "io/bmp_format.h"
#include "output/bmp_writer.h"
#include "output/dib_image.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace glanzer;

namespace {

std::uint32_t field32(const std::array<std::uint8_t, bmpHeadersSize>& h, std::size_t at) {
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t{h[at + 3]} << 24;
}

std::uint16_t field16(const std::array<std::uint8_t, bmpHeadersSize>& h, std::size_t at) {
    return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8);
}

// Every field of both headers, for widths with each amount of row padding.
TEST(BmpFormat, HeadersDescribeA24BitBottomUpPicture) {
    struct Case {
        int width;
        int height;
        std::uint32_t pixelsPerMetre;
        std::size_t rowBytes;
    };
    for (const Case c :
         {Case{1, 1, 0, 4}, {2, 3, 0, 8}, {3, 2, 11811, 12}, {4, 5, 0, 12}, {13, 7, 1969, 40}}) {
        SCOPED_TRACE(c.width);
        EXPECT_EQ(bmpRowBytes(c.width), c.rowBytes);
        const auto headers = bmpHeaders(c.width, c.height, c.pixelsPerMetre);
        ASSERT_TRUE(headers);
        const auto& h = *headers;
        const std::uint32_t pixelBytes = static_cast<std::uint32_t>(c.rowBytes) * c.height;
        EXPECT_EQ(h[0], 'B');
        EXPECT_EQ(h[1], 'M');
        EXPECT_EQ(field32(h, 2), 54 + pixelBytes) << "file size";
        EXPECT_EQ(field32(h, 6), 0u) << "reserved";
        EXPECT_EQ(field32(h, 10), 54u) << "pixels follow the headers";
        EXPECT_EQ(field32(h, 14), 40u) << "BITMAPINFOHEADER";
        EXPECT_EQ(field32(h, 18), static_cast<std::uint32_t>(c.width));
        EXPECT_EQ(field32(h, 22), static_cast<std::uint32_t>(c.height)) << "positive: bottom-up";
        EXPECT_EQ(field16(h, 26), 1) << "planes";
        EXPECT_EQ(field16(h, 28), 24) << "bits per pixel";
        EXPECT_EQ(field32(h, 30), 0u) << "BI_RGB";
        EXPECT_EQ(field32(h, 34), pixelBytes);
        EXPECT_EQ(field32(h, 38), c.pixelsPerMetre);
        EXPECT_EQ(field32(h, 42), c.pixelsPerMetre);
        EXPECT_EQ(field32(h, 46), 0u) << "colours used";
        EXPECT_EQ(field32(h, 50), 0u) << "important colours";
    }
}

TEST(BmpFormat, NoHeadersForSizesTheFormatCannotHold) {
    EXPECT_FALSE(bmpHeaders(0, 5));
    EXPECT_FALSE(bmpHeaders(5, 0));
    EXPECT_FALSE(bmpHeaders(-1, 5));
    // 4 GiB of pixels and more do not fit the 32-bit file size.
    EXPECT_FALSE(bmpHeaders(65536, 21846));
    EXPECT_TRUE(bmpHeaders(65536, 21845));
}

TEST(BmpWriter, WritesTheHeadersThenTheImageBytesAsTheyAre) {
    QTemporaryDir dir;
    QImage picture(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 19, y * 31, x + y));
    DibImage dib;
    ASSERT_TRUE(dib.createFrom(picture));
    const QString path = dir.filePath(QStringLiteral("écran.bmp"));
    EXPECT_EQ(BmpWriter::write(dib, path), QString());

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    const auto headers = bmpHeaders(13, 7);
    ASSERT_TRUE(headers);
    const QByteArray expected =
        QByteArray(reinterpret_cast<const char*>(headers->data()), qsizetype(headers->size())) +
        QByteArray(reinterpret_cast<const char*>(dib.bits()), qsizetype(dib.byteCount()));
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
}

TEST(BmpWriter, AnEmptyImageWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.bmp"));
    EXPECT_EQ(BmpWriter::write(DibImage(), path), QString::fromLocal8Bit(std::strerror(ENOMEM)));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
