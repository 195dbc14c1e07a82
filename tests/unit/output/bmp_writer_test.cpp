/*
 * Checks the BMP headers and the writer against the bytes the format needs. The header tests build
 * headers for a few sizes and read each little-endian field back through field32 and field16. The
 * writer tests save a DibImage, and also a QImage given directly, into a temporary folder. They
 * compare the written file byte for byte with the headers followed by the DIB buffer. They also
 * check that failures return the system's error text and leave no file behind.
 */
#include "io/bmp_format.h"
#include "output/bmp_writer.h"
#include "output/dib_image.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace glanzer;

namespace {

// Joins four little-endian bytes starting at `at`. The top byte is widened to 32 bits before the
// shift because a promoted int shifted left by 24 would overflow once that byte is 128 or more.
std::uint32_t field32(const std::array<std::uint8_t, bmpHeadersSize>& h, std::size_t at) {
    return h[at] | h[at + 1] << 8 | h[at + 2] << 16 | std::uint32_t{h[at + 3]} << 24;
}

std::uint16_t field16(const std::array<std::uint8_t, bmpHeadersSize>& h, std::size_t at) {
    return static_cast<std::uint16_t>(h[at] | h[at + 1] << 8);
}

// Every field of both headers, for widths with each amount of row padding.
TEST(BmpFormat, HeadersDescribeA24BitBottomUpPicture) {
    // Each case gives a width, height and resolution, with the padded row length the format needs
    // for that width.
    struct Case {
        int width;
        int height;
        std::uint32_t pixelsPerMetre;
        std::size_t rowBytes;
    };
    // The widths give rows of 3, 6, 9, 12 and 39 pixel bytes, rounded up to 4, 8, 12, 12 and 40,
    // so every amount of padding from 0 to 3 bytes is covered.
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
        // The file size is the 54 header bytes plus the padded rows. For 13 × 7 that is 54 + 40 ×
        // 7 = 334.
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
    // A 65536-wide row takes 196608 bytes. 21845 rows make 4294901760 bytes, which with the 54
    // header bytes still fits below 2^32. One more row makes 4295098368 bytes, which does not fit.
    EXPECT_TRUE(bmpHeaders(65536, 21845));
}

// The file must be exactly the headers for the picture's size followed by the DibImage's buffer,
// with no conversion by the writer.
TEST(BmpWriter, WritesTheHeadersThenTheImageBytesAsTheyAre) {
    QTemporaryDir dir;
    QImage picture(13, 7, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 19, y * 31, x + y));
    DibImage dib;
    ASSERT_TRUE(dib.createFrom(picture));
    // A file name with a non-ASCII letter, so the save must reach such a path.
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
    // Qt's own BMP reader must give back the original opaque pixels.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32), picture);
}

TEST(BmpWriter, AnEmptyImageWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("empty.bmp"));
    // A DibImage with no buffer fails with the text for ENOMEM and creates no file at all.
    EXPECT_EQ(BmpWriter::write(DibImage(), path), QString::fromLocal8Bit(std::strerror(ENOMEM)));
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace

namespace {

// The picture's rows converted a few at a time give the file its whole DIB copy gives, for every
// amount of row padding, rows that span several write buffers, and formats read in place or
// converted a strip at a time.
TEST(BmpWriter, RowsStreamedFromThePictureGiveTheFileOfItsDib) {
    QTemporaryDir dir;
    // qRgba keeps the low eight bits of each value, so the out-of-range sums and differences wrap.
    // Alpha varies from pixel to pixel, so premultiplied and straight forms differ.
    QImage photo(1031, 75, QImage::Format_ARGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgba(x * 7 + y, y * 13 - x, x ^ y, (x + y) % 256));
    // Widths of 1, 2, 3 and 17 give 1, 2, 3 and 1 bytes of row padding. The copy taken from inside
    // the photo does not start at the photo's first byte, and the 3001-wide pictures have rows of
    // 9004 bytes.
    const std::pair<QImage, const char*> pictures[] = {
        {photo.copy(0, 0, 1, 1), "1 x 1"},
        {photo.copy(0, 0, 2, 3), "2 wide"},
        {photo.copy(0, 0, 3, 5), "3 wide"},
        {photo.copy(5, 7, 17, 9), "17 x 9, cut out"},
        {photo.convertToFormat(QImage::Format_RGB32), "RGB32"},
        {photo, "ARGB32"},
        {photo.convertToFormat(QImage::Format_ARGB32_Premultiplied), "ARGB32 premultiplied"},
        {photo.convertToFormat(QImage::Format_RGBA8888), "RGBA8888"},
        {photo.convertToFormat(QImage::Format_RGB888), "RGB888"},
        {photo.convertToFormat(QImage::Format_BGR888), "BGR888"},
        {photo.convertToFormat(QImage::Format_RGB16), "RGB16"},
        {photo.convertToFormat(QImage::Format_Grayscale8), "Grayscale8"},
        {photo.convertToFormat(QImage::Format_RGB32).scaled(3001, 97), "several write buffers"},
        {photo.scaled(3001, 401), "more write buffers than are converted ahead"},
    };
    const QString fromPicture = dir.filePath(QStringLiteral("picture.bmp"));
    const QString fromDib = dir.filePath(QStringLiteral("dib.bmp"));
    for (const auto& [picture, name] : pictures) {
        SCOPED_TRACE(name);
        DibImage dib;
        ASSERT_TRUE(dib.createFrom(picture));
        ASSERT_EQ(BmpWriter::write(picture, fromPicture), QString());
        ASSERT_EQ(BmpWriter::write(dib, fromDib), QString());
        QFile a(fromPicture);
        QFile b(fromDib);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray bytes = a.readAll();
        // The size is the 54 header bytes plus the padded rows, the same count the DIB holds.
        EXPECT_EQ(bytes.size(), qsizetype(bmpHeadersSize + dib.byteCount()));
        EXPECT_TRUE(bytes == b.readAll());
        // A translucent picture's colour channels are written as they are stored, alpha dropped.
        if (!picture.hasAlphaChannel()) {
            // Only opaque pictures are compared with Qt's decoding. The file bytes of translucent
            // ones are covered by the DIB comparison above.
            EXPECT_EQ(QImage(fromPicture).convertToFormat(QImage::Format_RGB32),
                      picture.convertToFormat(QImage::Format_RGB32));
        }
    }
    // A null picture fails with the text for EINVAL, not the ENOMEM an empty DibImage gives.
    EXPECT_EQ(BmpWriter::write(QImage(), fromPicture), QString::fromLocal8Bit(std::strerror(EINVAL)));
}

// A write that fails in the middle of the rows (here the file size limit) ends the save with the
// system's reason, leaves no file, and does not leave the conversion waiting for room.
TEST(BmpWriter, AWriteFailingMidwayStopsTheConversion) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("limited.bmp"));
    // Rows of 9004 bytes times 401 rows make about 3.6 MB of pixels, well past the 1 MiB limit, so
    // the limit is hit partway through the rows.
    QImage picture(3001, 401, QImage::Format_RGB32);
    picture.fill(qRgb(10, 20, 30));
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // SIGXFSZ is ignored so that going past the limit makes the write fail with EFBIG instead of
    // ending the test process.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = 1 << 20;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const QString error = BmpWriter::write(picture, path);
    // The limit and the handler are restored before any expectation runs, so a failure cannot
    // leave them in place for later tests.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(error, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_FALSE(QFile::exists(path));
    // Hidden entries are listed too, so a leftover temporary file would show here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList());
}

} // namespace
