/*
 * Tests the PNG encoder and the functions that save a picture in a chosen format. PngWriter is
 * driven through write, which returns an empty string or a reason, toBytes for memory, and encode,
 * which feeds a caller's sink. Its output is read back by ImageMagick, PIL and pngcheck and
 * compared pixel for pixel with the source converted to RGB32. formatForFileName maps a file name
 * to a SaveFormat, and writePicture writes one or several files, returning a SaveFailure for the
 * first that fails.
 */
#include "image_tools.h"
#include "output/png_writer.h"
#include "output/save_picture.h"
#include "tests/support/private_mount.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>

using namespace glanzer;

namespace {

using ImageTools::entries;
using ImageTools::readFile;

// The file decoded by Python's PIL.
QImage decodeWithPil(const QString& path) {
    // The script opens the file, converts it to RGB and writes a binary PPM header with width and
    // height, followed by the raw bytes, to stdout, where parsePpm reads it back into a QImage.
    static const QString script =
        QStringLiteral("import sys\nfrom PIL import Image\n"
                       "with Image.open(sys.argv[1]) as im:\n"
                       "    rgb = im.convert('RGB')\n"
                       "    sys.stdout.buffer.write(b'P6 %d %d 255\\n' % rgb.size + rgb.tobytes())\n");
    // The path travels as argv[1], so spaces and non-ASCII letters need no quoting.
    return ImageTools::parsePpm(
        ImageTools::run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}));
}

// PSNR is infinite only when the mean squared error is zero, so this means every pixel is
// identical.
bool exact(const QImage& expected, const QImage& decoded) {
    return std::isinf(ImageTools::psnr(expected, decoded));
}

TEST(PngWriter, DecodersReadBackExactlyWhatWasWritten) {
    QTemporaryDir dir;
    QImage withAlpha = ImageTools::photoLike(31, 17).convertToFormat(QImage::Format_ARGB32);
    QImage onePixel(1, 1, QImage::Format_RGB32);
    onePixel.fill(qRgb(200, 100, 50));
    // One pixel gets alpha 0. The expected picture is the RGB32 conversion of this same image, so
    // dropping alpha must give exactly what that conversion gives.
    withAlpha.setPixel(3, 4, qRgba(10, 20, 30, 0));
    struct Case {
        const char* name;
        QImage picture;
    };
    // A real screenshot, odd sizes, one pixel, tall ones, and pictures in other formats than RGB32.
    const Case cases[] = {
        {"screenshot", ImageTools::screenshot()},
        {"photo-like", ImageTools::photoLike(333, 211)},
        {"one pixel", onePixel},
        {"one row", ImageTools::screenshot().copy(0, 200, 640, 1)},
        {"tall: compressed in strips", ImageTools::photoLike(97, 1500)},
        {"narrow: strips shorter than the deflate window", ImageTools::photoLike(3, 1100)},
        {"alpha dropped", withAlpha},
        {"RGB888", ImageTools::photoLike(45, 30).convertToFormat(QImage::Format_RGB888)},
        {"indexed", ImageTools::screenshot().convertToFormat(QImage::Format_Indexed8)},
    };
    for (const Case& c : cases) {
        // Each case gets its own file name, with a space and a non-ASCII letter.
        const QString path = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(" é.png"));
        ASSERT_EQ(PngWriter::write(c.picture, path), QString()) << c.name;
        const QImage expected = c.picture.convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(exact(expected, ImageTools::decodeWithImageMagick(path))) << c.name;
        EXPECT_TRUE(exact(expected, decodeWithPil(path))) << c.name;
        // A null result from run counts as pngcheck rejecting the file.
        EXPECT_FALSE(ImageTools::run(QStringLiteral("pngcheck"), {QStringLiteral("-q"), path}).isNull())
            << c.name;
        // 8-bit RGB, not interlaced.
        const QByteArray bytes = readFile(path);
        ASSERT_GT(bytes.size(), 29) << c.name;
        // After the 8-byte signature, IHDR's length, type, width and height take 4 bytes each, so
        // bit depth sits at offset 24. Colour type, compression, filter and interlace follow,
        // which is why 29 bytes are required.
        EXPECT_EQ(bytes.mid(24, 5), QByteArray("\x08\x02\x00\x00\x00", 5)) << c.name;
        // The in-memory encoding must be byte for byte the file's content.
        EXPECT_EQ(PngWriter::toBytes(c.picture), bytes) << c.name;
    }
    // One file per case and nothing else, since every case name is distinct.
    EXPECT_EQ(entries(dir.path()).size(), std::size(cases));
}

TEST(PngWriter, ScreenContentIsCompressed) {
    // The fixture's flat areas and text: stored uncompressed it would be 768 000 bytes.
    const QImage screenshot = ImageTools::screenshot();
    // For the 640 × 400 fixture, raw is 768 000 bytes, so the limit raw / 20 is 38 400 bytes.
    const qsizetype raw = qsizetype(screenshot.width()) * screenshot.height() * 3;
    EXPECT_LT(PngWriter::toBytes(screenshot).size(), raw / 20);
}

TEST(PngWriter, FailuresGiveTheReasonAndLeaveNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    const QImage picture = ImageTools::screenshot();
    // Reasons are strerror texts decoded from the local encoding, as in the JPEG writer's
    // failures.
    EXPECT_EQ(PngWriter::write(picture, dir.filePath(QStringLiteral("folder.png"))),
              QString::fromLocal8Bit(std::strerror(EISDIR)));
    EXPECT_EQ(PngWriter::write(picture, dir.filePath(QStringLiteral("nowhere/x.png"))),
              QString::fromLocal8Bit(std::strerror(ENOENT)));
    // A null picture gives a non-empty reason, and the listing below shows that no file was
    // created for it or for the failed paths.
    EXPECT_FALSE(PngWriter::write(QImage(), dir.filePath(QStringLiteral("null.png"))).isEmpty());
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("folder.png")});

    // A sink that refuses stops the encoding with its reason, after the bytes it took.
    int calls = 0;
    // The sink returns an empty string to take a chunk and any other text to refuse it. Here the
    // first call is taken and the second refused.
    const QString refusal = PngWriter::encode(picture, [&calls](const void*, std::size_t) {
        return ++calls < 2 ? QString() : QStringLiteral("the pipe is gone");
    });
    EXPECT_EQ(refusal, QStringLiteral("the pipe is gone"));
    // Exactly two calls show encode stops at the refusal without handing over more data.
    EXPECT_EQ(calls, 2);
}

TEST(PngWriter, FullDiskKeepsTheOldFile) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const QString why = PrivateMount::mountTmpfs(mountPoint, 64);
    if (!why.isEmpty())
        GTEST_SKIP() << "no private tmpfs available: " << why.toStdString();
    const QString path = mountPoint + QStringLiteral("/x.png");
    const QImage small = ImageTools::photoLike(8, 8);
    // The 8 × 8 picture fits in the 64 KiB mount and becomes the file to protect.
    ASSERT_EQ(PngWriter::write(small, path), QString());
    const QByteArray before = readFile(path);
    // A 1200 × 900 photo does not fit, so the write must fail with ENOSPC.
    EXPECT_EQ(PngWriter::write(ImageTools::photoLike(1200, 900), path),
              QString::fromLocal8Bit(std::strerror(ENOSPC)));
    // The old bytes survive and no temporary file remains on the full mount.
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(entries(mountPoint), QStringList{QStringLiteral("x.png")});
}

TEST(WritePicture, FormatFollowsTheExtensionAndEachFileDecodes) {
    struct Name {
        const char* path;
        std::optional<SaveFormat> format;
    };
    const Name names[] = {
        {"a.png", SaveFormat::Png},   {"a.PNG", SaveFormat::Png}, {"a.jpg", SaveFormat::Jpeg},
        {"a.JPEG", SaveFormat::Jpeg}, {"a.gif", SaveFormat::Gif}, {"dir.x/a.bmp", SaveFormat::Bmp},
        {"a.tiff", std::nullopt},     {"a", std::nullopt},        {"a.png.txt", std::nullopt},
        {"png", std::nullopt},        {".png/a", std::nullopt},   {"a.", std::nullopt},
    };
    // Extensions match in any case. Only the suffix of the last path component counts, so
    // "dir.x/a.bmp" is BMP while ".png/a" and "a.png.txt" are not recognised; a bare "png", a
    // trailing dot and tiff give no format.
    for (const Name& n : names)
        EXPECT_EQ(formatForFileName(QString::fromUtf8(n.path)), n.format) << n.path;

    QTemporaryDir dir;
    const QImage picture = ImageTools::screenshot();
    struct Written {
        const char* name;
        SaveFormat format;
        const char* magic;
        double floorDb; // infinity: exact
    };
    // An infinite floor requires a lossless round trip, as for PNG and BMP. GIF and JPEG need only
    // 30 dB.
    const Written files[] = {{"s.png", SaveFormat::Png, "\x89PNG", INFINITY},
                             {"s.bmp", SaveFormat::Bmp, "BM", INFINITY},
                             {"s.gif", SaveFormat::Gif, "GIF8", 30},
                             {"s.jpg", SaveFormat::Jpeg, "\xff\xd8\xff", 30}};
    for (const Written& w : files) {
        const QString path = dir.filePath(QLatin1String(w.name));
        // An empty optional means the write succeeded.
        EXPECT_FALSE(writePicture(picture, path, w.format)) << w.name;
        EXPECT_TRUE(readFile(path).startsWith(w.magic)) << w.name;
        EXPECT_GE(ImageTools::psnr(picture, ImageTools::decodeWithImageMagick(path)), w.floorDb) << w.name;
    }
    // Only the four pictures remain, with no temporary files among them.
    EXPECT_EQ(entries(dir.path()), QStringList({"s.bmp", "s.gif", "s.jpg", "s.png"}));

    // Every format reports a missing folder the same way: the failure names the given path and
    // gives ENOENT's text.
    for (SaveFormat format : {SaveFormat::Png, SaveFormat::Bmp, SaveFormat::Gif, SaveFormat::Jpeg}) {
        const QString path = dir.filePath(QStringLiteral("missing/x"));
        const std::optional<SaveFailure> failure = writePicture(picture, path, format);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, path);
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    }
}

TEST(WritePicture, ANullPictureWritesNothingAndTheFirstFailureStopsTheRest) {
    QTemporaryDir dir;
    for (SaveFormat format : {SaveFormat::Png, SaveFormat::Bmp, SaveFormat::Gif, SaveFormat::Jpeg}) {
        const QString path = dir.filePath(QStringLiteral("null"));
        // A null picture fails in each format with a reason and, as the check below shows, creates
        // no file.
        const std::optional<SaveFailure> failure = writePicture(QImage(), path, format);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->file, path);
        EXPECT_FALSE(failure->reason.isEmpty());
    }
    EXPECT_TRUE(entries(dir.path()).isEmpty());

    const QImage picture = ImageTools::screenshot();
    const QString first = dir.filePath(QStringLiteral("first.bmp"));
    const QString blocked = dir.filePath(QStringLiteral("missing/second.gif"));
    const QString third = dir.filePath(QStringLiteral("third.jpg"));
    // The files are written in list order. The second one's missing folder stops the run, so
    // third.jpg is never attempted.
    const std::optional<SaveFailure> failure = writePicture(
        picture, {{first, SaveFormat::Bmp}, {blocked, SaveFormat::Gif}, {third, SaveFormat::Jpeg}});
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->file, blocked);
    // first.bmp was written before the failure and is kept.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("first.bmp")});
    EXPECT_TRUE(std::isinf(ImageTools::psnr(picture, ImageTools::decodeWithImageMagick(first))));
}

} // namespace
