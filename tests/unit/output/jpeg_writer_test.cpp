/*
 * Checks JpegWriter::write from the outside. Each test builds a DibImage from a QImage, writes it
 * to a path, then inspects the file with djpeg, ImageMagick, a one-piece TurboJPEG reference and
 * stat. Picture quality is scored as PSNR against the source. The file-system checks cover a
 * replaced file keeping its mode and times, a new file taking the umask, and no stray entries left
 * in the folder. Failures must arrive as JpegWriter::Error exceptions that leave the target
 * untouched. The full-disk and read-only cases need a private tmpfs and are skipped without one.
 */
#include "image_tools.h"
#include "output/dib_image.h"
#include "output/jpeg_writer.h"
#include "tests/support/private_mount.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <turbojpeg.h>

#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/mount.h>
#include <sys/stat.h>

using namespace glanzer;

namespace {

using ImageTools::entries;
using ImageTools::readFile;

// Turns a QImage into the DibImage the writer takes. A failed conversion is recorded as a test
// failure, but the DIB is still returned and the caller goes on with it.
std::unique_ptr<DibImage> dibOf(const QImage& picture) {
    auto dib = std::make_unique<DibImage>();
    EXPECT_TRUE(dib->createFrom(picture));
    return dib;
}

// ASSERT inside a void helper returns only from this helper, so the calling test keeps running
// after a failed open or short write.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// When stat fails, the failure is recorded with the path and a zeroed struct is returned, so later
// field checks compare against zeros.
struct stat statOf(const QString& path) {
    struct stat st {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
    return st;
}

TEST(JpegWriter, ScreenshotDecodesUprightBaselineAndClose) {
    QTemporaryDir dir;
    const QImage source = ImageTools::screenshot();
    ASSERT_EQ(source.size(), QSize(640, 400));
    // The name holds a space, an apostrophe and a non-ASCII letter, so the path must survive
    // conversion to the file system's encoding.
    const QString path = dir.filePath(QStringLiteral("capture d'écran.jpg"));
    JpegWriter::write(*dibOf(source), path, 90);

    const QImage decoded = ImageTools::decodeWithDjpeg(path);
    ASSERT_EQ(decoded.size(), source.size());
    const ImageTools::JpegFrame frame = ImageTools::jpegFrame(path);
    EXPECT_EQ(frame.marker, 0xC0) << "baseline";
    EXPECT_EQ(frame.components, 3);
    // The figure is printed so a drop in quality shows in the log even while it stays above the
    // floor.
    const double db = ImageTools::psnr(source, decoded);
    std::printf("screenshot JPEG at 90: PSNR %.2f dB (djpeg)\n", db);
    EXPECT_GE(db, 30.0);
    // The same through ImageMagick's decoder, which carries its own copy of libjpeg's IDCT.
    EXPECT_GE(ImageTools::psnr(source, ImageTools::decodeWithImageMagick(path)), 30.0);

    // What the 30 dB floor rules out: an upside-down or channel-swapped file scores far less.
    EXPECT_LT(ImageTools::psnr(source.mirrored(false, true), decoded), 20.0);
    EXPECT_LT(ImageTools::psnr(source.rgbSwapped(), decoded), 25.0);
}

// Widths with every amount of row padding, and the quality reaching the file.
TEST(JpegWriter, EveryPaddingAndQuality) {
    QTemporaryDir dir;
    const QImage photo = ImageTools::photoLike(1030, 40);
    // At three bytes a pixel, widths 1 to 4 need 1, 2, 3 and 0 bytes to reach a multiple of four.
    // Widths 1023 and 1024 repeat two of those amounts near the photo's full width.
    for (int width : {1, 2, 3, 4, 5, 1023, 1024}) {
        // Each width is a crop of the same 40 rows, so only the width changes between rounds.
        const QImage source = photo.copy(0, 0, width, 40);
        const QString path = dir.filePath(QStringLiteral("w%1.jpg").arg(width));
        JpegWriter::write(*dibOf(source), path, 90);
        const QImage decoded = ImageTools::decodeWithDjpeg(path);
        ASSERT_EQ(decoded.size(), source.size()) << width;
        EXPECT_GE(ImageTools::psnr(source, decoded), 30.0) << width;
    }
    // One DIB is encoded at two qualities. The quality-20 file must be under half the size of the
    // quality-90 one, which shows the argument reaches the encoder.
    const auto dib = dibOf(photo);
    JpegWriter::write(*dib, dir.filePath(QStringLiteral("q20.jpg")), 20);
    JpegWriter::write(*dib, dir.filePath(QStringLiteral("q90.jpg")), 90);
    EXPECT_LT(QFileInfo(dir.filePath(QStringLiteral("q20.jpg"))).size() * 2,
              QFileInfo(dir.filePath(QStringLiteral("q90.jpg"))).size());
}

// The same DIB encoded by TurboJPEG in one piece, with the writer's settings.
QByteArray onePiece(const DibImage& dib) {
    tjhandle compressor = tjInitCompress();
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    // The rows are handed over with the DIB's own pitch, as BGR and bottom-up, with 4:2:0 sampling
    // at quality 90. On a nonzero status the result is empty, and the reference decode then fails
    // its size check.
    const int status = tjCompress2(compressor, dib.bits(), dib.width(), dib.bytesPerRow(), dib.height(),
                                   TJPF_BGR, &bytes, &size, TJSAMP_420, 90, TJFLAG_BOTTOMUP);
    QByteArray jpeg =
        status == 0 ? QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(size)) : QByteArray();
    // The buffer and the handle are released on both the success and the failure path.
    tjFree(bytes);
    tjDestroy(compressor);
    return jpeg;
}

// Large pictures are encoded in strips side by side and joined with restart markers: a strict
// decoder must take the file without a warning and get exactly the pixels of the same picture
// encoded in one piece.
TEST(JpegWriter, LargePicturesDecodeExactlyAsOnePieceWould) {
    QTemporaryDir dir;
    // Under 4:2:0 sampling the blocks are 16 pixels square. 1500 × 1003 leaves partial blocks at
    // the right and bottom edges, while 2048 × 1024 and 3840 × 2160 divide evenly.
    for (const QSize size : {QSize(1500, 1003), QSize(2048, 1024), QSize(3840, 2160)}) {
        SCOPED_TRACE(size.width());
        const auto dib = dibOf(ImageTools::photoLike(size.width(), size.height()));
        // Both file names are reused each round, so every size replaces the files of the previous
        // one.
        const QString path = dir.filePath(QStringLiteral("striped.jpg"));
        JpegWriter::write(*dib, path, 90);
        const ImageTools::JpegFrame frame = ImageTools::jpegFrame(path);
        EXPECT_EQ(frame.marker, 0xC0) << "baseline";
        EXPECT_EQ(frame.components, 3);

        const QString reference = dir.filePath(QStringLiteral("reference.jpg"));
        writeFile(reference, onePiece(*dib));
        const QImage expected = ImageTools::decodeWithDjpeg(reference);
        ASSERT_EQ(expected.size(), size);
        const QImage decoded = ImageTools::decodeWithDjpeg(path);
        ASSERT_EQ(decoded.size(), size) << "djpeg refused the file or warned about it";
        // QImage equality compares every pixel, so any difference between the joined strips and
        // the one-piece encoding fails, not only a large one.
        EXPECT_TRUE(decoded == expected);
        EXPECT_TRUE(ImageTools::decodeWithImageMagick(path) == expected);
    }
}

TEST(JpegWriter, ReplacedFileKeepsItsTimesAndMode) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("old.jpg"));
    // The old content is not a JPEG. It only has to be replaced while its metadata survives.
    writeFile(path, "previous content");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    const struct timespec old[2] = {{978307200, 123456789}, {1000000000, 500}}; // 2001
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), old, 0), 0);
    // The inode is recorded to tell a new file put in place from the old file rewritten in place.
    const ino_t oldInode = statOf(path).st_ino;

    JpegWriter::write(*dibOf(ImageTools::screenshot()), path, 90);
    const struct stat now = statOf(path);
    EXPECT_NE(now.st_ino, oldInode) << "a new file was put in place";
    // Only the permission bits are compared. Access and modification times must match the values
    // set above down to the nanosecond.
    EXPECT_EQ(now.st_mode & 07777, 0640u);
    EXPECT_EQ(now.st_atim.tv_sec, old[0].tv_sec);
    EXPECT_EQ(now.st_atim.tv_nsec, old[0].tv_nsec);
    EXPECT_EQ(now.st_mtim.tv_sec, old[1].tv_sec);
    EXPECT_EQ(now.st_mtim.tv_nsec, old[1].tv_nsec);
    EXPECT_EQ(ImageTools::decodeWithDjpeg(path).size(), QSize(640, 400));
    // A single entry means no temporary file was left beside the target.
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("old.jpg")});
}

TEST(JpegWriter, NewFileGetsTheUsualModeAndFreshTimes) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new"));
    // The mask is fixed at 022 so the expected mode does not depend on the runner's own mask; the
    // previous mask is restored right after the write.
    const mode_t mask = ::umask(022);
    JpegWriter::write(*dibOf(ImageTools::photoLike(30, 20)), path, 90);
    ::umask(mask);
    const struct stat st = statOf(path);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    // The lower bound shows the time was set by this write, not copied from elsewhere or left at
    // zero.
    EXPECT_GT(st.st_mtim.tv_sec, 1600000000);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("new")}) << "no extension added";
}

// Each failure raises the system's reason (`systemError`) or the encoder's, and leaves whatever
// was at the path as it was.
void expectFailureKeeps(const DibImage& dib, const QString& path, std::optional<int> systemError,
                        int quality = 90) {
    // Snapshot taken before the call: the old bytes only when a regular file exists, plus the
    // folder listing, both compared afterwards.
    const QFileInfo before(path);
    const QByteArray oldBytes = before.isFile() ? readFile(path) : QByteArray();
    const QStringList oldEntries = entries(before.absolutePath());
    try {
        JpegWriter::write(dib, path, quality);
        // Reached only when write returns normally, which counts as a failure here.
        ADD_FAILURE() << "no error for " << path.toStdString();
    } catch (const JpegWriter::Error& e) {
        if (systemError) {
            // The text must equal strerror of the expected errno, decoded from the local encoding.
            // When no errno is given, only a non-empty reason is required.
            EXPECT_EQ(e.reason(), QString::fromLocal8Bit(std::strerror(*systemError)));
        }
        EXPECT_FALSE(e.reason().isEmpty());
        // what() carries the same text as reason(), in std::string form.
        EXPECT_EQ(e.what(), e.reason().toStdString());
    }
    if (before.isFile()) {
        EXPECT_EQ(readFile(path), oldBytes);
    }
    // An unchanged listing means a failed write removed any temporary file it made.
    EXPECT_EQ(entries(before.absolutePath()), oldEntries) << "nothing left behind";
}

TEST(JpegWriter, FailuresRaiseTheReasonAndTouchNothing) {
    QTemporaryDir dir;
    const auto picture = dibOf(ImageTools::photoLike(40, 30));
    const QString existing = dir.filePath(QStringLiteral("keep.jpg"));
    writeFile(existing, "the user's file");

    // A folder whose name ends in .jpg sits at the target path, so opening it for writing fails
    // with EISDIR.
    QDir(dir.path()).mkdir(QStringLiteral("a folder.jpg"));
    expectFailureKeeps(*picture, dir.filePath(QStringLiteral("a folder.jpg")), EISDIR);
    expectFailureKeeps(*picture, dir.filePath(QStringLiteral("missing/x.jpg")), ENOENT);

    // An empty DIB and a quality out of range fail inside the encoder, in its words.
    const DibImage empty;
    // Both encoder failures target the existing keep.jpg, whose bytes must come through unchanged.
    expectFailureKeeps(empty, existing, std::nullopt);
    expectFailureKeeps(*picture, existing, std::nullopt, 101);
}

TEST(JpegWriter, FullDiskAndReadOnlyFolderKeepTheOldFile) {
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("small")));
    // An empty string means the mount succeeded; otherwise it holds the reason, and the test is
    // skipped, for instance when mounting is not permitted.
    const QString why = PrivateMount::mountTmpfs(mountPoint, 64);
    if (!why.isEmpty())
        GTEST_SKIP() << "no private tmpfs available: " << why.toStdString();

    const QString path = mountPoint + QStringLiteral("/écran.jpg");
    // The 20 KiB file leaves 44 of the 64 KiB free, which the existing file must keep after the
    // failed write.
    writeFile(path, QByteArray(20 * 1024, 'x'));
    // A 1920 × 1200 photo needs far more than the 44 KiB left.
    const auto big = dibOf(ImageTools::photoLike(1920, 1200));
    expectFailureKeeps(*big, path, ENOSPC);

    // After the remount even an 8 × 8 picture must fail with EROFS, and the file written earlier
    // must still hold its bytes.
    ASSERT_EQ(PrivateMount::remountReadOnly(mountPoint), QString());
    expectFailureKeeps(*dibOf(ImageTools::photoLike(8, 8)), path, EROFS);
    ::umount(QFile::encodeName(mountPoint).constData());
}

} // namespace
