// The picture another Glanzer hands to the running window: only a PNG within bounds is decoded,
// and a header that claims too much takes no memory.
#include "app/handed_picture.h"
#include "output/png_writer.h"
#include "tests/unit/app/png_claim.h"

#include <QBuffer>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Every pixel's colour follows from its place, so a decode that moved or dropped pixels would not
// compare equal; for 7 x 5 no channel passes 240.
QImage pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb(x * 40, y * 60, (x + y) * 20));
    return picture;
}

using PngClaim::claiming;

TEST(HandedPicture, DecodesAPngWithinBoundsAsItWas) {
    const QImage picture = pattern(7, 5);
    const QByteArray png = PngWriter::toBytes(picture);
    ASSERT_FALSE(png.isEmpty());
    EXPECT_EQ(HandedPicture::size(png), QSize(7, 5));
    const QImage decoded = HandedPicture::decode(png);
    ASSERT_EQ(decoded.size(), picture.size());
    // decode may hand back another pixel format, so both sides are compared in the pattern's
    // RGB32.
    EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture);
}

TEST(HandedPicture, RefusesWhatIsNoPngOrGoesBeyondItsBounds) {
    const QByteArray png = PngWriter::toBytes(pattern(7, 5));
    QByteArray bmp;
    {
        // The BMP is written into bmp through a buffer closed at the end of this block, so the
        // same pixels arrive in a format that is not PNG.
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(pattern(7, 5).save(&buffer, "BMP"));
    }
    struct Case {
        const char* what;
        QByteArray bytes;
        HandedPicture::Bounds bounds;
        bool sizeTold; // the header alone is believed
        bool decoded;
    };
    // Against the 7 x 5 picture, bounds {7, 35} equal its side and its 35 pixels exactly, while
    // {6, 1000} and {1000, 34} each fall one short on one count; {} leaves Bounds as
    // value-initialised.
    const Case cases[] = {
        {"nothing", QByteArray(), {}, false, false},
        {"a BMP file", bmp, {}, false, false},
        {"the signature alone", png.left(8), {}, false, false},
        {"cut before its pixels", png.left(40), {}, false, false},
        {"cut in its pixels", png.left(png.size() - 20), {}, true, false},
        {"exactly at its bounds", png, {7, 35}, true, true},
        {"a side longer than allowed", png, {6, 1000}, false, false},
        {"more pixels than allowed", png, {1000, 34}, false, false},
        {"a header claiming 100000 x 100000", claiming(png, 100000, 100000), {}, false, false},
        {"a header claiming 0 x 5", claiming(png, 0, 5), {}, false, false},
        {"a header claiming 2^31 x 1", claiming(png, 0x80000000u, 1), {}, false, false},
        {"a header claiming 30000 x 30000", claiming(png, 30000, 30000), {}, false, false},
    };
    for (const Case& c : cases) {
        // A file cut inside its pixels still has its whole header, so its size is told while its
        // decoding fails.
        EXPECT_EQ(HandedPicture::size(c.bytes, c.bounds).has_value(), c.sizeTold) << c.what;
        EXPECT_EQ(!HandedPicture::decode(c.bytes, c.bounds).isNull(), c.decoded) << c.what;
    }
}

} // namespace
