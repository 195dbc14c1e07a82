#include "image_tools.h"
#include "output/save_capture.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <sys/mount.h>

namespace {

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The screenshot brought down to at most 256 colours, all of them kept by a lossless format.
QImage fewColours() {
    return ImageTools::screenshot()
        .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .convertToFormat(QImage::Format_RGB32);
}

TEST(SaveCapture, FilterEntriesAndGifPathRule) {
    EXPECT_EQ(saveFilters(), QStringList({"Fichiers Bitmap (*.bmp)", "Fichiers Compuserve (*.gif)",
                                          "Fichiers Jpg Images(*.jpg)", "Fichiers PNG (*.png)"}));
    struct Case {
        QString path;
        std::optional<QString> gif;
    };
    const Case cases[] = {
        {"/home/u/shot.gif", "/home/u/shot.gif"},
        {"/home/u/shot.bmp", "/home/u/shot.gif"},
        {"/home/u/Sans_Nom", "/home/u/Sans.gif"},
        {"/home/u/my shots/écran.jpeg", "/home/u/my shots/écran..gif"},
        {"abcd", ".gif"},
        {"abc", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gifPathFor(c.path), c.gif) << c.path.toStdString();
}

TEST(SaveCapture, BmpIsUncompressed24BitAndIdentical) {
    QTemporaryDir dir;
    const QImage source = ImageTools::screenshot();
    const QString path = dir.filePath(QStringLiteral("mes captures é.bmp"));
    EXPECT_FALSE(saveCapture(source, path, 1));
    const QByteArray bytes = readFile(path);
    ASSERT_EQ(bytes.size(), 54 + 640 * 3 * 400);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes[28], 24) << "bits per pixel";
    EXPECT_EQ(bytes[30], 0) << "BI_RGB";
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(path))));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("mes captures é.bmp")});

    // Odd widths carry row padding; the decoder must still see the same pixels.
    const QImage odd = ImageTools::photoLike(13, 7);
    EXPECT_FALSE(saveCapture(odd, dir.filePath(QStringLiteral("odd")), 1));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(odd, ImageTools::decodeWithImageMagick(dir.filePath("odd")))));
}

TEST(SaveCapture, GifWithFewColoursIsExact) {
    QTemporaryDir dir;
    const QImage source = fewColours();
    const QString path = dir.filePath(QStringLiteral("écran.gif"));
    EXPECT_FALSE(saveCapture(source, path, 2));
    // The BMP written first at the same path was replaced by the GIF.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("écran.gif")});
    EXPECT_TRUE(readFile(path).startsWith("GIF8"));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithGiflib(path))));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(path))));

    for (QRgb only : {qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(1, 2, 3)}) {
        QImage one(5, 3, QImage::Format_RGB32);
        one.fill(only);
        one.setPixel(4, 2, qRgb(250, 0, 0));
        const QString small = dir.filePath(QStringLiteral("two.gif"));
        EXPECT_FALSE(saveCapture(one, small, 2));
        EXPECT_TRUE(std::isinf(ImageTools::psnr(one, ImageTools::decodeWithGiflib(small))));
    }
}

TEST(SaveCapture, GifWithManyColoursIsCloseToImageMagick) {
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QImage picture;
        double floor;
    };
    // A screenshot's few hundred colours, a small photo's tens of thousands, and a large
    // photo with more distinct colours than are matched one by one.
    const Case cases[] = {{"screenshot", ImageTools::screenshot(), 35},
                          {"photo-like", ImageTools::photoLike(480, 320), 28},
                          {"large photo-like", ImageTools::photoLike(1200, 900), 28}};
    QSet<QRgb> distinct;
    const QImage& large = cases[2].picture;
    for (int y = 0; y < large.height(); ++y)
        for (int x = 0; x < large.width(); ++x)
            distinct.insert(large.pixel(x, y));
    ASSERT_GT(distinct.size(), 1 << 16);
    for (const Case& c : cases) {
        const QString ours = dir.filePath(QString::fromLatin1(c.name) + QStringLiteral(".gif"));
        EXPECT_FALSE(saveCapture(c.picture, ours, 2));
        const double ourDb = ImageTools::psnr(c.picture, ImageTools::decodeWithGiflib(ours));

        const QString png = dir.filePath(QStringLiteral("source.png"));
        const QString theirs = dir.filePath(QStringLiteral("imagemagick.gif"));
        ASSERT_TRUE(c.picture.save(png));
        ASSERT_FALSE(ImageTools::run(QStringLiteral("convert"),
                                     {png, QStringLiteral("-dither"), QStringLiteral("None"), theirs})
                         .isNull());
        const double theirDb = ImageTools::psnr(c.picture, ImageTools::decodeWithGiflib(theirs));
        std::printf("%s GIF: PSNR %.2f dB, ImageMagick -dither None %.2f dB\n", c.name, ourDb, theirDb);
        EXPECT_GE(ourDb, c.floor) << c.name;
        EXPECT_GE(ourDb, theirDb - 1.0) << c.name;
    }
}

TEST(SaveCapture, DefaultNameGivesBmpAndSansGif) {
    QTemporaryDir dir;
    const QImage source = fewColours();
    EXPECT_FALSE(saveCapture(source, dir.filePath(QStringLiteral("Sans_Nom")), 2));
    EXPECT_EQ(entries(dir.path()), QStringList({"Sans.gif", "Sans_Nom"}));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("Sans_Nom"))).startsWith("BM"));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithGiflib(dir.filePath("Sans.gif")))));

    // JPEG and BMP take the name as it is, with no extension added.
    QTemporaryDir other;
    EXPECT_FALSE(saveCapture(source, other.filePath(QStringLiteral("Sans_Nom")), 3));
    EXPECT_EQ(entries(other.path()), QStringList{QStringLiteral("Sans_Nom")});
    EXPECT_GE(ImageTools::psnr(source, ImageTools::decodeWithDjpeg(other.filePath("Sans_Nom"))), 30.0);
}

TEST(SaveCapture, PngEntryWritesThePictureExactlyUnderItsName) {
    QTemporaryDir dir;
    const QImage source = ImageTools::screenshot();
    EXPECT_FALSE(saveCapture(source, dir.filePath(QStringLiteral("Sans_Nom")), 4));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Sans_Nom")});
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("Sans_Nom"))).startsWith("\x89PNG"));
    EXPECT_TRUE(
        std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(dir.filePath("Sans_Nom")))));
}

TEST(SaveCapture, ShortGifPathStopsAfterTheBmp) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    EXPECT_FALSE(saveCapture(fewColours(), QStringLiteral("abc"), 2));
    QDir::setCurrent(previous);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("abc")});
}

TEST(SaveCapture, NothingToWriteWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.bmp"));
    EXPECT_FALSE(saveCapture(QImage(), path, 1));
    EXPECT_FALSE(saveCapture(fewColours(), path, 0));
    EXPECT_FALSE(saveCapture(fewColours(), path, 5));
    EXPECT_TRUE(entries(dir.path()).isEmpty());
}

TEST(SaveCapture, FailuresNameTheFileAndLeaveNoPartialFile) {
    QTemporaryDir dir;
    const QImage source = fewColours();
    QDir(dir.path()).mkdir(QStringLiteral("folder.jpg"));
    QDir(dir.path()).mkdir(QStringLiteral("shot.gif"));
    struct Case {
        QString path;
        int filter;
        QString failedFile;
        QString reason;
    };
    const QString isDir = QString::fromLocal8Bit(std::strerror(EISDIR));
    const QString noEnt = QString::fromLocal8Bit(std::strerror(ENOENT));
    const Case cases[] = {
        {dir.filePath("folder.jpg"), 1, dir.filePath("folder.jpg"), isDir},
        {dir.filePath("folder.jpg"), 3, dir.filePath("folder.jpg"), isDir},
        {dir.filePath("nowhere/x.jpg"), 3, dir.filePath("nowhere/x.jpg"), noEnt},
        {dir.filePath("nowhere/x.gif"), 2, dir.filePath("nowhere/x.gif"), noEnt},
        // The BMP goes in; the GIF beside it cannot replace a folder.
        {dir.filePath("shot.bmp"), 2, dir.filePath("shot.gif"), isDir},
    };
    for (const Case& c : cases) {
        const std::optional<SaveFailure> failure = saveCapture(source, c.path, c.filter);
        ASSERT_TRUE(failure) << c.path.toStdString();
        EXPECT_EQ(failure->file, c.failedFile);
        EXPECT_EQ(failure->reason, c.reason);
    }
    EXPECT_EQ(entries(dir.path()), QStringList({"folder.jpg", "shot.bmp", "shot.gif"}));
    EXPECT_TRUE(entries(dir.filePath("folder.jpg")).isEmpty());
}

TEST(SaveCapture, FullDiskKeepsTheOldFileForEveryFormat) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const QString why = ImageTools::mountTmpfs(mountPoint, 128);
    if (!why.isEmpty())
        GTEST_SKIP() << "no private tmpfs available: " << why.toStdString();
    const QImage big = ImageTools::photoLike(1600, 1200); // every format well over 128 KB
    for (int filter : {1, 2, 3}) {
        const QString path = mountPoint + QStringLiteral("/old.gif");
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        const std::optional<SaveFailure> failure = saveCapture(big, path, filter);
        ASSERT_TRUE(failure) << filter;
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(readFile(path), QByteArray("old")) << filter;
        EXPECT_EQ(entries(mountPoint), QStringList{QStringLiteral("old.gif")}) << filter;
    }
    ::umount(QFile::encodeName(mountPoint).constData());
}

} // namespace
