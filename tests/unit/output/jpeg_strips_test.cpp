#include "image_tools.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <thread>

using namespace glanzer;

namespace {

using ImageTools::readFile;

QByteArray joined(const JpegWriter::Encoded& encoded) {
    QByteArray bytes;
    for (const std::span<const unsigned char>& piece : encoded.pieces())
        bytes.append(reinterpret_cast<const char*>(piece.data()), qsizetype(piece.size()));
    EXPECT_EQ(std::size_t(bytes.size()), encoded.size());
    return bytes;
}

QString saved(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    EXPECT_EQ(file.write(bytes), bytes.size());
    return path;
}

// The reference: TurboJPEG on one thread, the whole picture in one piece from the same 32-bit
// pixels, at the writer's quality and sampling.
QByteArray onePiece(const QImage& picture) {
    tjhandle compressor = tjInitCompress();
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    const int status =
        tjCompress2(compressor, picture.constBits(), picture.width(), int(picture.bytesPerLine()),
                    picture.height(), TJPF_BGRX, &bytes, &size, TJSAMP_420, 90, 0);
    QByteArray jpeg =
        status == 0 ? QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)) : QByteArray();
    tjFree(bytes);
    tjDestroy(compressor);
    return jpeg;
}

// What the markers of a file say: its frame, the declared restart interval, and the restart
// markers met in the scan, each checked to follow the one before it (RST0 … RST7, RST0 …).
struct Markers {
    int frame = 0;
    std::vector<int> sampling; // per component, horizontal × 16 + vertical
    int restartInterval = 0;
    int restarts = 0;
    bool restartsInOrder = true;
    bool ends = false;
};

Markers markersOf(const QByteArray& bytes) {
    Markers m;
    const auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size() && at(pos) == 0xFF) {
        const int marker = at(pos + 1);
        const int length = at(pos + 2) << 8 | at(pos + 3);
        if (marker >= 0xC0 && marker <= 0xC2 && pos + 10 <= bytes.size()) {
            m.frame = marker;
            for (int c = 0; c < at(pos + 9) && pos + 12 + 3 * c <= bytes.size(); ++c)
                m.sampling.push_back(at(pos + 11 + 3 * c));
        }
        if (marker == 0xDD)
            m.restartInterval = at(pos + 4) << 8 | at(pos + 5);
        pos += 2 + length;
        if (marker == 0xDA)
            break;
    }
    for (; pos + 1 < bytes.size(); ++pos) {
        if (at(pos) != 0xFF || at(pos + 1) == 0x00)
            continue;
        const int marker = at(pos + 1);
        if (marker >= 0xD0 && marker <= 0xD7) {
            m.restartsInOrder = m.restartsInOrder && marker - 0xD0 == m.restarts % 8;
            ++m.restarts;
        } else if (marker == 0xD9) {
            m.ends = pos + 2 == bytes.size();
            break;
        }
        ++pos;
    }
    return m;
}

// cjpeg, one thread, with TurboJPEG's settings (its fast DCT is the default when compressing) and
// the restart interval the joined file declares: the scan a single encoder writes when it
// restarts its coding where our strips meet.
QByteArray cjpegWithRestarts(const QTemporaryDir& dir, const QImage& picture, int interval) {
    const QString ppm = dir.filePath(QStringLiteral("picture.ppm"));
    EXPECT_TRUE(picture.save(ppm, "PPM"));
    return ImageTools::run(QStringLiteral("cjpeg"),
                           {QStringLiteral("-quality"), QStringLiteral("90"), QStringLiteral("-dct"),
                            QStringLiteral("fast"), QStringLiteral("-sample"), QStringLiteral("2x2,1x1,1x1"),
                            QStringLiteral("-restart"), QStringLiteral("%1B").arg(interval), ppm});
}

// Pictures cut into strips encoded side by side, joined into one scan: byte for byte what one
// encoder writes with restart markers at the strips' edges, and decoded by djpeg and by PIL to
// exactly the pixels of the single-thread encoding in one piece. Odd sizes leave a last strip
// and last coding units that are partly outside the picture.
TEST(JpegStrips, JoinedScanDecodesAsOnePieceWould) {
    struct Case {
        QSize size;
        int strips;        // asked for
        int expectedParts; // what the picture's rows of coding units allow
    };
    const int cores = JpegWriter::stripsFor(3840, 2160);
    ASSERT_EQ(cores, int(std::clamp(std::thread::hardware_concurrency(), 1u, 8u)));
    const Case cases[] = {
        {{1, 1}, 4, 1},       {{17, 9}, 2, 1},
        {{17, 40}, 2, 2},     {{33, 47}, 3, 3},
        {{100, 250}, 5, 4},   {{200, 300}, 12, 10},
        {{1921, 1081}, 2, 2}, {{3840, 2160}, cores, std::min(cores, 135)},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 in %3")
                         .arg(c.size.width())
                         .arg(c.size.height())
                         .arg(c.strips)
                         .toStdString());
        // Cut from a larger photo: the tiny ones are too small to draw.
        const QImage picture =
            ImageTools::photoLike(std::max(c.size.width(), 64), std::max(c.size.height(), 64))
                .copy(QRect(QPoint(0, 0), c.size));
        ASSERT_EQ(picture.format(), QImage::Format_RGB32);
        const QByteArray ours = joined(JpegWriter::encodeStrips(picture, 90, c.strips));

        const Markers m = markersOf(ours);
        EXPECT_EQ(m.frame, 0xC0) << "baseline";
        EXPECT_EQ(m.sampling, (std::vector<int>{0x22, 0x11, 0x11})) << "4:2:0";
        EXPECT_TRUE(m.ends);
        EXPECT_EQ(m.restarts, c.expectedParts - 1);
        EXPECT_TRUE(m.restartsInOrder);
        EXPECT_EQ(m.restartInterval > 0, c.expectedParts > 1);
        const QByteArray reference = onePiece(picture);
        if (c.expectedParts > 1) {
            EXPECT_TRUE(ours == cjpegWithRestarts(dir, picture, m.restartInterval))
                << "not the scan of one encoder with restarts";
        } else {
            EXPECT_TRUE(ours == reference);
        }

        const QString oursPath = saved(dir, QStringLiteral("ours.jpg"), ours);
        const QString referencePath = saved(dir, QStringLiteral("reference.jpg"), reference);
        const QImage djpeg = ImageTools::decodeWithDjpeg(referencePath);
        const QImage pil = ImageTools::decodeWithPil(referencePath);
        ASSERT_EQ(djpeg.size(), c.size);
        ASSERT_EQ(pil.size(), c.size);
        EXPECT_TRUE(ImageTools::decodeWithDjpeg(oursPath) == djpeg) << "djpeg";
        EXPECT_TRUE(ImageTools::decodeWithPil(oursPath) == pil) << "PIL";
    }
}

// The picture is read where it lies in each format it may come in, with the bytes of the file its
// bottom-up DIB copy gives; at 4K the strips join the same way from either.
TEST(JpegStrips, EveryPictureFormatWritesTheFileOfItsDib) {
    QTemporaryDir dir;
    const QImage photo = ImageTools::photoLike(45, 37);
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(3, 4, qRgba(10, 200, 30, 7));
    const std::pair<QImage, const char*> pictures[] = {
        {photo, "RGB32"},
        {translucent, "ARGB32"},
        {photo.convertToFormat(QImage::Format_ARGB32_Premultiplied), "ARGB32 premultiplied"},
        {photo.convertToFormat(QImage::Format_RGBX8888), "RGBX8888"},
        {photo.convertToFormat(QImage::Format_RGBA8888), "RGBA8888"},
        {photo.convertToFormat(QImage::Format_RGB888), "RGB888"},
        {photo.convertToFormat(QImage::Format_BGR888), "BGR888"},
        {photo.convertToFormat(QImage::Format_RGB16), "RGB16, converted first"},
        {photo.convertToFormat(QImage::Format_Indexed8), "Indexed8, converted first"},
        {photo.convertToFormat(QImage::Format_Grayscale8), "Grayscale8, converted first"},
        {photo.copy(1, 1, 40, 30), "RGB32 cut out"},
        {ImageTools::photoLike(3840, 2160), "RGB32 4K"},
    };
    const QString fromPicture = dir.filePath(QStringLiteral("picture.jpg"));
    const QString fromDib = dir.filePath(QStringLiteral("dib.jpg"));
    for (const auto& [picture, name] : pictures) {
        SCOPED_TRACE(name);
        DibImage dib;
        ASSERT_TRUE(dib.createFrom(picture));
        JpegWriter::write(picture, fromPicture, 90);
        JpegWriter::write(dib, fromDib, 90);
        const QByteArray bytes = readFile(fromPicture);
        EXPECT_GT(bytes.size(), 100);
        EXPECT_TRUE(bytes == readFile(fromDib));
    }
    // A null picture is refused by the encoder, and nothing is written.
    const QString none = dir.filePath(QStringLiteral("none.jpg"));
    EXPECT_THROW(JpegWriter::write(QImage(), none, 90), JpegWriter::Error);
    EXPECT_FALSE(QFile::exists(none));
}

} // namespace
