/*
 * Writes a file so that readers of the target see either its old content or the whole new one,
 * never a partial write. open() creates a temporary file in the target's folder, write() appends
 * to it, and commit() gives it the target's permissions (and optionally its times), closes it and
 * renames it over the target. The calls must come in that order. Any failing step goes through
 * fail(), which deletes the temporary file and keeps the errno value for errorString(). An
 * AtomicFile destroyed before commit() also deletes its temporary file.
 */
#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

mode_t defaultMode() {
    // The umask can only be read by setting it; we are the only thread that touches it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a umask of 022 this gives 0644, the mode a newly created file would have had.
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(QString target)
    : m_target(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open() {
    // Reopening drops any earlier temporary file and error, so each open() starts afresh.
    discard();
    m_error = 0;
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing {};
    // A folder at the target path is refused here, before any temporary file exists.
    if (::stat(target.constData(), &existing) == 0 && S_ISDIR(existing.st_mode))
        return fail(EISDIR);

    // A short fixed name: the target's own name may already be as long as the system allows.
    const QString folder = QFileInfo(m_target).absolutePath();
    // The temporary file sits beside the target so the final rename stays on one file system;
    // mkostemp fills in the XXXXXX in place.
    QByteArray pattern = QFile::encodeName(folder) + "/.glanzer-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_tempPath = QFile::decodeName(pattern);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    const auto* bytes = static_cast<const char*>(data);
    // write() may accept only part of the buffer, so the loop goes on until every byte is written;
    // an interrupted call is retried.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool AtomicFile::commit(Times times) {
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    const QByteArray target = QFile::encodeName(m_target);
    struct stat existing {};
    const bool replaces = ::stat(target.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return fail(EISDIR);

    // A replaced file's permission and special bits carry over (07777 drops the file-type bits); a
    // new file gets the umask default.
    if (::fchmod(m_fd, replaces ? existing.st_mode & 07777 : defaultMode()) != 0)
        return fail(errno);
    // The access and modification times of the file being replaced are copied onto the new one.
    if (replaces && times == Times::KeepReplaced) {
        const struct timespec kept[2] = {existing.st_atim, existing.st_mtim};
        if (::futimens(m_fd, kept) != 0)
            return fail(errno);
    }
    // close() is where some file systems report a write that did not reach the disk.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    // rename() swaps the new file in as one step.
    if (::rename(QFile::encodeName(m_tempPath).constData(), target.constData()) != 0)
        return fail(errno);
    // Once renamed, the temporary path names the target, so it is cleared to keep discard() from
    // unlinking the result.
    m_tempPath.clear();
    return true;
}

QString AtomicFile::errorString() const {
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

// fail() always returns false, so each step can report an error with a single return.
bool AtomicFile::fail(int error) {
    discard();
    m_error = error;
    return false;
}

void AtomicFile::discard() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_tempPath, QString())).constData());
}
