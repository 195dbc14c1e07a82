#include "io/atomic_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace glanzer {

namespace {

// The folder part of a path: everything before its last slash ("." when it has none).
QByteArray folderOf(const QByteArray& path) {
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file `path` names once every symbolic link in its place is followed; the last link
// may point to a file that does not exist yet. Sets `error` when a link cannot be read or
// the chain does not end.
QByteArray followLinks(QByteArray path, int& error) {
    for (int hops = 0; hops < 40; ++hops) { // the system's own limit on links in a row
        struct stat info {};
        if (::lstat(path.constData(), &info) != 0 || !S_ISLNK(info.st_mode))
            return path;
        char buffer[PATH_MAX];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        if (length < 0 || length == ssize_t(sizeof buffer)) {
            error = length < 0 ? errno : ENAMETOOLONG;
            return {};
        }
        const QByteArray link(buffer, length);
        path = link.startsWith('/') ? link : folderOf(path) + '/' + link;
    }
    error = ELOOP;
    return {};
}

// write(), except that a reader gone away gives EPIPE without the SIGPIPE that would end the
// program: the signal is held back for this thread and, when the write raised it, taken.
ssize_t writeWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipeSignal;
    sigset_t before;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipeSignal, &before);
    sigset_t pending;
    sigpending(&pending);
    const bool alreadyPending = sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int error = errno;
    if (written < 0 && error == EPIPE && !alreadyPending) {
        const struct timespec now {};
        while (::sigtimedwait(&pipeSignal, nullptr, &now) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
    errno = error;
    return written;
}

mode_t defaultMode() {
    // The umask can only be read by setting it; we are the only thread that touches it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(QString target, SpecialFiles special)
    : m_target(std::move(target))
    , m_special(special) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::examine() {
    discard();
    m_error = 0;
    m_reason = nullptr;
    m_inPlace = false;
    // Saving through a link writes the file it points to, and the link stays a link.
    int linkError = 0;
    m_path = followLinks(QFile::encodeName(m_target), linkError);
    if (linkError != 0)
        return fail(linkError);
    struct stat existing {};
    if (::stat(m_path.constData(), &existing) != 0)
        return true; // a new file
    if (S_ISDIR(existing.st_mode))
        return fail(EISDIR);
    // The rename would replace a file its owner made read-only, or one of another user's that
    // we may only read: those are refused as writing into them would be.
    if (::faccessat(AT_FDCWD, m_path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return fail(EACCES);
    if (m_special == SpecialFiles::Replace)
        return true;
    if (S_ISFIFO(existing.st_mode) || S_ISCHR(existing.st_mode)) {
        m_inPlace = true;
        return true;
    }
    if (!S_ISREG(existing.st_mode))
        return fail(EINVAL, "it is not a regular file, a FIFO or a character device");
    return true;
}

bool AtomicFile::open() {
    if (!examine())
        return false;
    if (m_inPlace)
        return openInPlace();
    // A short fixed name: the target's own name may already be as long as the system allows.
    QByteArray pattern = folderOf(m_path) + "/.glanzer-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errno);
    m_fd = fd;
    m_tempPath = QFile::decodeName(pattern);
    return true;
}

bool AtomicFile::check() {
    if (!examine())
        return false;
    if (m_inPlace)
        return true;
    const bool opened = open();
    discard();
    return opened;
}

bool AtomicFile::openInPlace() {
    // Not blocking: a FIFO with no reader would make the open wait for one for ever.
    const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat info {};
        if (error == ENXIO && ::stat(m_path.constData(), &info) == 0 && S_ISFIFO(info.st_mode))
            return fail(error, "no program is reading from this FIFO");
        return fail(error);
    }
    m_fd = fd;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0)
        return fail(errno);
    // It may have been put in place of what was looked at: never written into unless special.
    if (!S_ISFIFO(opened.st_mode) && !S_ISCHR(opened.st_mode))
        return fail(EINVAL, "it is not a regular file, a FIFO or a character device");
    // Blocking from now on: a slow reader makes the writer wait, as with any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
        return fail(errno);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (m_fd < 0)
        return fail(m_error != 0 ? m_error : EBADF);
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written =
            m_inPlace ? writeWithoutSigpipe(m_fd, bytes, size) : ::write(m_fd, bytes, size);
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
    if (m_inPlace) {
        // close() is where some devices report a write that did not go through.
        if (::close(std::exchange(m_fd, -1)) != 0)
            return fail(errno);
        return true;
    }
    struct stat existing {};
    const bool replaces = ::stat(m_path.constData(), &existing) == 0;
    if (replaces && S_ISDIR(existing.st_mode))
        return fail(EISDIR);

    if (::fchmod(m_fd, replaces ? existing.st_mode & 07777 : defaultMode()) != 0)
        return fail(errno);
    if (replaces && times == Times::KeepReplaced) {
        const struct timespec kept[2] = {existing.st_atim, existing.st_mtim};
        if (::futimens(m_fd, kept) != 0)
            return fail(errno);
    }
    // close() is where some file systems report a write that did not reach the disk.
    const int fd = std::exchange(m_fd, -1);
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(QFile::encodeName(m_tempPath).constData(), m_path.constData()) != 0)
        return fail(errno);
    m_tempPath.clear();
    return true;
}

QString AtomicFile::errorString() const {
    if (m_reason != nullptr)
        return QString::fromLatin1(m_reason);
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

bool AtomicFile::fail(int error, const char* reason) {
    discard();
    m_error = error;
    m_reason = reason;
    return false;
}

void AtomicFile::discard() {
    if (m_fd >= 0)
        ::close(std::exchange(m_fd, -1));
    if (!m_tempPath.isEmpty())
        ::unlink(QFile::encodeName(std::exchange(m_tempPath, QString())).constData());
}

} // namespace glanzer
