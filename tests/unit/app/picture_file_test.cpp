// A picture file opened to be marked up: PNG, JPEG, BMP and GIF by their content, decoded once
// within the bounds of a handed picture; anything else, a file cut short or a header that claims
// too much is refused.
#include "app/picture_file.h"
#include "output/save_format.h"
#include "tests/unit/app/png_claim.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Colours change only every 8 pixels, in blocks of 8 x 8; the modulo keeps each channel within
// 0..255 for the 64 x 40 picture.
QImage pattern(int width, int height) {
    QImage picture(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y, qRgb((x / 8) * 60 % 256, (y / 8) * 90 % 256, 128));
    return picture;
}

class PictureFileTest : public ::testing::Test {
protected:
    // The bytes Glanzer's own writer gives for `format`.
    QByteArray written(SaveFormat format, const char* name) {
        const QString path = dir.filePath(QLatin1String(name));
        // writePicture's result holding no value is taken as success; the file is then read back
        // whole.
        EXPECT_FALSE(writePicture(picture, path, format).has_value());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }

    // Each test gets its own temporary directory, removed with the fixture, so the file names used
    // here never collide across tests.
    QTemporaryDir dir;
    const QImage picture = pattern(64, 40);
};

TEST_F(PictureFileTest, OpensTheFourFormatsByTheirContent) {
    const struct {
        SaveFormat format;
        const char* name;
        // Only PNG and BMP are compared pixel for pixel; for GIF and JPEG the test checks the size
        // alone.
        bool exact;
    } cases[] = {
        {SaveFormat::Png, "a.png", true},
        {SaveFormat::Bmp, "a.bmp", true},
        {SaveFormat::Gif, "a.gif", false},
        {SaveFormat::Jpeg, "a.jpg", false},
    };
    for (const auto& c : cases) {
        const QByteArray bytes = written(c.format, c.name);
        const QImage decoded = PictureFile::decode(bytes);
        ASSERT_EQ(decoded.size(), picture.size()) << c.name;
        if (c.exact) {
            EXPECT_EQ(decoded.convertToFormat(QImage::Format_RGB32), picture) << c.name;
        }
        // Whatever its name says, the content decides.
        const QString misnamed = dir.filePath(QStringLiteral("misnamed.txt"));
        QFile file(misnamed);
        // Truncate matters: misnamed.txt is rewritten for every format, and a longer earlier file
        // would otherwise leave its tail behind the new bytes.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        EXPECT_EQ(PictureFile::read(misnamed).size(), picture.size()) << c.name;
    }
}

TEST_F(PictureFileTest, RefusesWhatIsNoPictureIsCutShortOrClaimsTooMuch) {
    const QByteArray png = written(SaveFormat::Png, "b.png");
    const QByteArray jpeg = written(SaveFormat::Jpeg, "b.jpg");
    const QByteArray bomb = PngClaim::claiming(png, 100000, 100000);
    // A complete PPM, with its header and all 64 x 40 x 3 bytes, so its refusal rests on the
    // format and not on a cut.
    QByteArray portable = "P6\n64 40\n255\n" + QByteArray(64 * 40 * 3, '\x7f');
    // {63, 2^28} allows one pixel less than the picture's width of 64 and far more pixels than its
    // 2560, so the side alone refuses it.
    const struct {
        const char* name;
        QByteArray bytes;
        HandedPicture::Bounds bounds;
    } cases[] = {
        {"text", "Ceci n'est pas une image.\n", {}},
        {"nothing", {}, {}},
        {"a PNG cut in half", png.left(png.size() / 2), {}},
        {"a JPEG cut in half", jpeg.left(jpeg.size() / 2), {}},
        {"a JPEG without its last bytes", jpeg.chopped(2), {}},
        {"a PNG that claims 100000 x 100000", bomb, {}},
        {"a picture beyond narrower bounds", png, {63, std::int64_t(1) << 28}},
        {"a format Glanzer does not open (PPM)", portable, {}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(PictureFile::decode(c.bytes, c.bounds).isNull()) << c.name;
    EXPECT_TRUE(PictureFile::read(dir.filePath(QStringLiteral("absent.png"))).isNull());
    // read also refuses a directory and a device whose reading never reaches an end.
    EXPECT_TRUE(PictureFile::read(dir.path()).isNull());
    EXPECT_TRUE(PictureFile::read(QStringLiteral("/dev/zero")).isNull());
}

} // namespace
