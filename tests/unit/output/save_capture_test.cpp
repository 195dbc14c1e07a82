/*
 * Tests saveCapture, which writes a capture according to a numeric filter. The cases show 1 for a
 * BMP, 2 for a BMP followed by a GIF at the path gifPathFor derives, 3 for a JPEG and 4 for a PNG,
 * while 0, 5 and a null picture write nothing. It returns an empty optional on success, or a
 * SaveFailure naming the file that failed and the system's reason. The tests cover row padding,
 * short names, folders in the way, a full tmpfs, files the user may not write (checked in a forked
 * child running as nobody, which needs root) and symbolic links.
 */
#include "image_tools.h"
#include "output/save_capture.h"
#include "tests/support/private_mount.h"
#include "tests/support/qstring_printer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <iterator>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace glanzer;

namespace {

using ImageTools::entries;
using ImageTools::readFile;

// Returns only the permission bits, or 0 when stat fails, so a missing file never matches an
// expected mode.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// Used as the child's user and group and as the owner of the locked files.
constexpr uid_t nobody = 65534;

// Runs `work` in a child process as the ordinary user nobody and returns what it returned;
// empty when the child could not run.
QByteArray asNobody(const std::function<QByteArray()>& work) {
    // O_CLOEXEC keeps the pipe ends from passing into any program started by exec.
    int channel[2];
    if (::pipe2(channel, O_CLOEXEC) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        // The supplementary groups go first, then the gid, then the uid; the uid must come last
        // because once it is nobody the process may no longer change its gid. Any failure exits
        // with 1, which the parent turns into an empty result.
        if (::setgroups(0, nullptr) != 0 || ::setresgid(nobody, nobody, nobody) != 0 ||
            ::setresuid(nobody, nobody, nobody) != 0)
            ::_exit(1);
        // The child sends its result in one write, and the exit code tells the parent whether
        // every byte went through. _exit skips the atexit handlers and static destructors
        // inherited from the test process.
        const QByteArray out = work();
        const bool sent = ::write(channel[1], out.constData(), size_t(out.size())) == out.size();
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    // The parent has closed its copy of the write end, so read returns 0 once the child is gone.
    QByteArray out;
    char buffer[4096];
    // Reading continues until end of file, retrying on EINTR and stopping on any other error.
    // Reading while the child writes keeps a result larger than the pipe buffer from blocking the
    // child.
    for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
        if (n < 0 && errno != EINTR)
            break;
        if (n > 0)
            out.append(buffer, n);
    }
    ::close(channel[0]);
    int status = 0;
    // A failed fork also ends here: with the write end closed, the read loop saw end of file at
    // once. The result is kept only when the child exited normally with status 0.
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    return out;
}

// The screenshot brought down to at most 256 colours, all of them kept by a lossless format.
QImage fewColours() {
    // Threshold dithering with AvoidDither maps the screenshot onto an 8-bit palette without
    // dither patterns. Converting back to RGB32 leaves at most 256 distinct colours.
    return ImageTools::screenshot()
        .convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither)
        .convertToFormat(QImage::Format_RGB32);
}

TEST(SaveCapture, GifPathRule) {
    struct Case {
        QString path;
        QString gif;
    };
    // The rule: a .bmp or .gif suffix in any case becomes .gif, and any other name gets .gif
    // appended. For short names, cutting four characters from "keep1/ab" would give "keep" +
    // ".gif", outside the folder, so the expected result is keep1/ab.gif.
    const Case cases[] = {
        {"/home/u/shot.gif", "/home/u/shot.gif"},
        {"/home/u/shot.bmp", "/home/u/shot.gif"},
        {"/home/u/shot.BMP", "/home/u/shot.gif"},
        {"/home/u/shot.Gif", "/home/u/shot.gif"},
        {"/home/u/.bmp", "/home/u/.gif"},
        {"/home/u/Sans_Nom", "/home/u/Sans_Nom.gif"},
        {"/home/u/my shots/écran.jpeg", "/home/u/my shots/écran.jpeg.gif"},
        {"/home/u/a.bmp.txt", "/home/u/a.bmp.txt.gif"},
        {"/home/u/xbmp", "/home/u/xbmp.gif"},
        // Short names stay in their folder.
        {"keep1/ab", "keep1/ab.gif"},
        {"pics/x", "pics/x.gif"},
        {"abc", "abc.gif"},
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
    // 54 bytes of headers (14 for the file header, 40 for the info header) plus 640 × 3 = 1920
    // bytes a row. That row length is already a multiple of four, so there is no padding: 768 054
    // bytes in all.
    ASSERT_EQ(bytes.size(), 54 + 640 * 3 * 400);
    EXPECT_TRUE(bytes.startsWith("BM"));
    EXPECT_EQ(bytes[28], 24) << "bits per pixel";
    EXPECT_EQ(bytes[30], 0) << "BI_RGB";
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(path))));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("mes captures é.bmp")});

    // Odd widths carry row padding; the decoder must still see the same pixels.
    const QImage odd = ImageTools::photoLike(13, 7);
    // 13 × 3 = 39 bytes a row, so one padding byte brings each row to 40. The name "odd" has no
    // extension and filter 1 uses it as given.
    EXPECT_FALSE(saveCapture(odd, dir.filePath(QStringLiteral("odd")), 1));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(odd, ImageTools::decodeWithImageMagick(dir.filePath("odd")))));
}

TEST(SaveCapture, GifWithFewColoursIsExact) {
    QTemporaryDir dir;
    const QImage source = fewColours();
    const QString path = dir.filePath(QStringLiteral("écran.gif"));
    // With filter 2, a .gif name maps to itself, so the BMP and the GIF share one path.
    EXPECT_FALSE(saveCapture(source, path, 2));
    // The BMP written first at the same path was replaced by the GIF.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("écran.gif")});
    EXPECT_TRUE(readFile(path).startsWith("GIF8"));
    // Two independent decoders, giflib and ImageMagick, must both see exactly the source pixels.
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithGiflib(path))));
    EXPECT_TRUE(std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(path))));

    // Each round fills a different background, with one red pixel in the corner, giving a
    // two-colour picture. The same two.gif is rewritten every round.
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
    // The distinct colours of the large photo are counted to prove it really holds more than 65
    // 536.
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

        // ImageMagick's GIF of the same picture, made from a PNG without dithering, sets the bar:
        // ours may be at most 1 dB worse and must also meet the case's own floor. Both GIFs are
        // decoded by giflib, so the decoder is the same on both sides.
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

TEST(SaveCapture, DefaultNameGivesBmpAndGifBesideIt) {
    QTemporaryDir dir;
    const QImage source = fewColours();
    // With no extension, the BMP takes the name as given and the GIF gets .gif appended beside it.
    EXPECT_FALSE(saveCapture(source, dir.filePath(QStringLiteral("Sans_Nom")), 2));
    EXPECT_EQ(entries(dir.path()), QStringList({"Sans_Nom", "Sans_Nom.gif"}));
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("Sans_Nom"))).startsWith("BM"));
    EXPECT_TRUE(
        std::isinf(ImageTools::psnr(source, ImageTools::decodeWithGiflib(dir.filePath("Sans_Nom.gif")))));

    // JPEG and BMP take the name as it is, with no extension added.
    QTemporaryDir other;
    EXPECT_FALSE(saveCapture(source, other.filePath(QStringLiteral("Sans_Nom")), 3));
    EXPECT_EQ(entries(other.path()), QStringList{QStringLiteral("Sans_Nom")});
    EXPECT_GE(ImageTools::psnr(source, ImageTools::decodeWithDjpeg(other.filePath("Sans_Nom"))), 30.0);
}

TEST(SaveCapture, PngEntryWritesThePictureExactlyUnderItsName) {
    QTemporaryDir dir;
    const QImage source = ImageTools::screenshot();
    // Filter 4 writes a PNG under the given name, with no extension added.
    EXPECT_FALSE(saveCapture(source, dir.filePath(QStringLiteral("Sans_Nom")), 4));
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("Sans_Nom")});
    EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("Sans_Nom"))).startsWith("\x89PNG"));
    EXPECT_TRUE(
        std::isinf(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(dir.filePath("Sans_Nom")))));
}

TEST(SaveCapture, ShortNamesKeepTheGifInTheChosenFolder) {
    struct Case {
        QString folder;
        QString name;
        QString outside; // the file a GIF path cut at the wrong place would overwrite
    };
    // Each outside name is what cutting the last four characters from folder/name and adding .gif
    // would give; for instance "pics/x" becomes "pi.gif".
    const Case cases[] = {{"keep1", "ab", "keep.gif"}, {"pics", "x", "pi.gif"}, {"f", "abc", "f.gif"}};
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkdir(c.folder));
        QFile outside(dir.filePath(c.outside));
        ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
        outside.write("precious");
        outside.close();
        // The full path is folder/name, so gifPathFor sees the whole path, not just the short
        // name.
        EXPECT_FALSE(saveCapture(fewColours(), dir.filePath(c.folder + u'/' + c.name), 2));
        EXPECT_EQ(entries(dir.filePath(c.folder)), QStringList({c.name, c.name + QStringLiteral(".gif")}));
        EXPECT_TRUE(
            readFile(dir.filePath(c.folder + u'/' + c.name + QStringLiteral(".gif"))).startsWith("GIF8"));
        EXPECT_EQ(readFile(dir.filePath(c.outside)), QByteArray("precious")) << c.outside.toStdString();
        // Two entries, the folder and the precious file, mean nothing was written beside the
        // folder.
        EXPECT_EQ(entries(dir.path()).size(), 2) << c.folder.toStdString();
    }
}

TEST(SaveCapture, NothingToWriteWritesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.bmp"));
    // A null picture with filter 1, and a valid one with filter 0 or 5, each report no failure and
    // create no file.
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
    // For nowhere/x.gif with filter 2, the BMP and the GIF share one path, so the failure names it
    // either way.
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
    // shot.bmp stays after the GIF fails, so a BMP already written is not removed. folder.jpg must
    // stay empty, with no partial file inside.
    EXPECT_EQ(entries(dir.path()), QStringList({"folder.jpg", "shot.bmp", "shot.gif"}));
    EXPECT_TRUE(entries(dir.filePath("folder.jpg")).isEmpty());
}

TEST(SaveCapture, FullDiskKeepsTheOldFileForEveryFormat) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    const QString why = PrivateMount::mountTmpfs(mountPoint, 128);
    if (!why.isEmpty())
        GTEST_SKIP() << "no private tmpfs available: " << why.toStdString();
    const QImage big = ImageTools::photoLike(1600, 1200); // every format well over 128 KB
    for (int filter : {1, 2, 3}) {
        // The same old.gif is refilled with "old" before each filter. With filter 2, the BMP's
        // first write already targets old.gif, because gifPathFor keeps a .gif name.
        const QString path = mountPoint + QStringLiteral("/old.gif");
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
        old.close();
        // The reason must be ENOSPC for every filter, and the old content and the single entry
        // must survive.
        const std::optional<SaveFailure> failure = saveCapture(big, path, filter);
        ASSERT_TRUE(failure) << filter;
        EXPECT_EQ(failure->reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(readFile(path), QByteArray("old")) << filter;
        EXPECT_EQ(entries(mountPoint), QStringList{QStringLiteral("old.gif")}) << filter;
    }
    ::umount(QFile::encodeName(mountPoint).constData());
}

TEST(SaveCapture, FileTheUserCannotWriteIsKept) {
    // Root may write anything; the files are made for an ordinary user who then saves.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making files of another user needs root";
    // Replacing the file by renaming a new one over it would need only this folder's write
    // permission, so the expected EACCES requires the save to honour the file's own mode.
    QTemporaryDir dir;
    // The folder itself is open to all: only the file's own permission may refuse.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    struct Case {
        QString name;
        int filter;
        QString failedFile;
        QString locked;
    };
    const Case cases[] = {
        {"mine.bmp", 1, "mine.bmp", "mine.bmp"},
        {"mine.jpg", 3, "mine.jpg", "mine.jpg"},
        {"mine.gif", 2, "mine.gif", "mine.gif"},
        // The BMP goes in; the GIF beside it is the user's own read-only file.
        {"free.bmp", 2, "free.gif", "free.gif"},
        {"root.jpg", 3, "root.jpg", "root.jpg"},
    };
    for (const Case& c : cases) {
        const QString locked = dir.filePath(c.locked);
        QFile file(locked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
        file.close();
        // A read-only file of the user's own, or another user's file it may only read.
        const bool own = !c.locked.startsWith(u"root");
        if (own) {
            ASSERT_EQ(::chown(QFile::encodeName(locked).constData(), nobody, nobody), 0);
        }
        // Files named root… keep root as owner with 0644, so nobody may read but not write them.
        // The others become nobody's own, with 0444.
        ASSERT_EQ(::chmod(QFile::encodeName(locked).constData(), own ? 0444 : 0644), 0);
    }
    const QImage source = fewColours();
    // The child runs the five saves and reports one line each, "file<TAB>reason" or "saved", which
    // the parent then checks.
    const QByteArray outcome = asNobody([&] {
        QByteArray lines;
        for (const Case& c : cases) {
            const std::optional<SaveFailure> failure = saveCapture(source, dir.filePath(c.name), c.filter);
            lines += failure ? (failure->file + u'\t' + failure->reason).toUtf8() : QByteArray("saved");
            lines += '\n';
        }
        return lines;
    });
    // An empty outcome is what asNobody returns when the child could not drop privileges or exited
    // with an error.
    ASSERT_FALSE(outcome.isEmpty()) << "the child could not run as nobody";
    const QList<QByteArray> lines = outcome.split('\n');
    const QString denied = QString::fromLocal8Bit(std::strerror(EACCES));
    ASSERT_EQ(denied, QStringLiteral("Permission denied"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // lines.value gives an empty array for a missing line, so short output fails this
        // comparison instead of reading past the list.
        EXPECT_EQ(QString::fromUtf8(lines.value(qsizetype(i))), dir.filePath(c.failedFile) + u'\t' + denied)
            << c.name.toStdString();
        EXPECT_EQ(readFile(dir.filePath(c.locked)), QByteArray("old")) << c.name.toStdString();
        // A refused save must not change the locked file's permissions either.
        EXPECT_EQ(modeOf(dir.filePath(c.locked)), c.locked.startsWith(u"root") ? 0644u : 0444u);
    }
    // free.bmp did not exist, so filter 2 wrote its BMP before the GIF failed on nobody's
    // read-only free.gif.
    EXPECT_TRUE(readFile(dir.filePath("free.bmp")).startsWith("BM"));
    EXPECT_EQ(entries(dir.path()),
              QStringList({"free.bmp", "free.gif", "mine.bmp", "mine.gif", "mine.jpg", "root.jpg"}));
}

TEST(SaveCapture, SavingThroughALinkWritesItsTarget) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    struct Case {
        QString link;
        QString pointsTo; // as stored in the link: relative to its folder, or absolute
        QString target;   // the file that must receive the picture, under real/
        int filter;
        QByteArray magic;
    };
    // A relative pointsTo is resolved from the folder holding the link, which is dir.
    const Case cases[] = {
        {"shot.bmp", "real/shot.bmp", "shot.bmp", 1, "BM"},
        {"photo.jpg", dir.filePath("real/photo.jpg"), "photo.jpg", 3, "\xff\xd8\xff"},
        {"anim.gif", "real/anim.gif", "anim.gif", 2, "GIF8"},
        // A link to a link, and a link whose target does not exist yet.
        {"chain.bmp", "chain2.bmp", "chain.bmp", 1, "BM"},
        {"new.jpg", "real/new.jpg", "new.jpg", 3, "\xff\xd8\xff"},
    };
    // chain2.bmp stores the relative path real/chain.bmp, so chain.bmp leads through chain2.bmp to
    // real/chain.bmp.
    ASSERT_TRUE(QFile::link(QStringLiteral("real/chain.bmp"), dir.filePath("chain2.bmp")));
    for (const Case& c : cases) {
        const QString target = dir.filePath(QStringLiteral("real/") + c.target);
        // Every target except new.jpg first gets old content and mode 0640. new.jpg exists only as
        // a link to a file not yet there.
        if (c.target != u"new.jpg") {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
            old.close();
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
        }
        ASSERT_EQ(
            ::symlink(QFile::encodeName(c.pointsTo).constData(), QFile::encodeName(dir.filePath(c.link))), 0);
        EXPECT_FALSE(saveCapture(fewColours(), dir.filePath(c.link), c.filter)) << c.link.toStdString();
        // The link must still be a link, and the picture must land in the file it leads to, with
        // that file's mode kept.
        EXPECT_TRUE(QFileInfo(dir.filePath(c.link)).isSymLink()) << c.link.toStdString();
        EXPECT_TRUE(readFile(target).startsWith(c.magic)) << c.link.toStdString();
        if (c.target != u"new.jpg") {
            EXPECT_EQ(modeOf(target), 0640u) << c.link.toStdString();
        }
    }
    // real/ holds exactly the five targets, and the top folder holds only the links, chain2.bmp
    // and real. No picture or temporary file was written beside a link.
    EXPECT_EQ(entries(dir.filePath("real")),
              QStringList({"anim.gif", "chain.bmp", "new.jpg", "photo.jpg", "shot.bmp"}));
    EXPECT_EQ(entries(dir.path()), QStringList({"anim.gif", "chain.bmp", "chain2.bmp", "new.jpg", "photo.jpg",
                                                "real", "shot.bmp"}));
}

} // namespace
