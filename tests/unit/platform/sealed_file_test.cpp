// Sealed memory files between processes: what the receiving side maps, and what it refuses.
#include "platform/sealed_file.h"

#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace glanzer;

namespace {

// 100000 bytes and three more, written in two calls and sealed, must map as exactly those 100003
// bytes under a 1 MiB bound, after which every further change to the descriptor fails.
TEST(SealedFile, ItsBytesAreMappedAsWrittenAndNoMoreWritable) {
    SealedFile file("test");
    ASSERT_GE(file.fd(), 0) << file.error();
    const QByteArray first(100000, 'a');
    ASSERT_EQ(file.write(first.constData(), std::size_t(first.size())), 0);
    ASSERT_EQ(file.write("end", 3), 0);
    ASSERT_EQ(file.seal(), 0);
    QString why;
    const std::optional<SealedFileView> view = SealedFileView::map(file.fd(), 1 << 20, why);
    ASSERT_TRUE(view) << why.toStdString();
    EXPECT_EQ(view->bytes(), first + "end");
    // Sealed: neither written, nor cut short, nor grown.
    EXPECT_EQ(::pwrite(file.fd(), "x", 1, 0), -1);
    EXPECT_EQ(::ftruncate(file.fd(), 10), -1);
    EXPECT_EQ(::ftruncate(file.fd(), 1 << 21), -1);
    // A write through the object after seal reports failure with a non-zero result.
    EXPECT_NE(file.write("more", 4), 0);
}

TEST(SealedFile, TheReceiverRefusesWhatCouldChangeOrIsNoFile) {
    // Each case makes a descriptor; the view must refuse it.
    struct Case {
        const char* what;
        int fd;
        std::size_t maxSize;
    };
    // Sealing is allowed but no seal is ever added.
    const int unsealed = ::memfd_create("unsealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_EQ(::write(unsealed, "abc", 3), 3);
    const int shrinkable = ::memfd_create("shrinkable", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    ASSERT_EQ(::write(shrinkable, "abc", 3), 3);
    // Writing and growing are sealed but shrinking is not, so the size could still drop.
    ASSERT_EQ(::fcntl(shrinkable, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW), 0);
    SealedFile empty("empty");
    ASSERT_EQ(empty.seal(), 0);
    SealedFile large("large");
    ASSERT_EQ(large.write("0123456789", 10), 0);
    ASSERT_EQ(large.seal(), 0);
    QTemporaryFile onDisk;
    ASSERT_TRUE(onDisk.open());
    ASSERT_EQ(onDisk.write("abc"), 3);
    // The three bytes reach the file, so it is refused for what it is and not for being empty.
    ASSERT_TRUE(onDisk.flush());
    int pipe[2];
    ASSERT_EQ(::pipe2(pipe, O_CLOEXEC), 0);

    const Case cases[] = {
        {"a memory file not sealed", unsealed, 100},
        {"a memory file that may still shrink", shrinkable, 100},
        {"an empty sealed file", empty.fd(), 100},
        {"a sealed file over the size allowed", large.fd(), 9},
        {"a file on disk", int(onDisk.handle()), 100},
        {"a pipe", pipe[0], 100},
        {"a closed descriptor", 1000, 100},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_FALSE(SealedFileView::map(c.fd, c.maxSize, why)) << c.what;
        // Every refusal must also say why.
        EXPECT_FALSE(why.isEmpty()) << c.what;
    }
    QString why;
    EXPECT_TRUE(SealedFileView::map(large.fd(), 10, why)) << "the same file at its size";
    for (int fd : {unsealed, shrinkable, pipe[0], pipe[1]})
        ::close(fd);
}

} // namespace
