#include "io/atomic_file.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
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

mode_t defaultMode() {
    // The umask can only be read by setting it; we are the only thread that touches it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicFile::AtomicFile(QString target)
    : m_target(std::move(target)) {}

AtomicFile::~AtomicFile() {
    discard();
}

bool AtomicFile::open() {
    discard();
    m_error = 0;
    // Saving through a link writes the file it points to, and the link stays a link.
    int linkError = 0;
    m_path = followLinks(QFile::encodeName(m_target), linkError);
    if (linkError != 0)
        return fail(linkError);
    struct stat existing {};
    if (::stat(m_path.constData(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode))
            return fail(EISDIR);
        // The rename would replace a file its owner made read-only, or one of another user's
        // that we may only read: those are refused as writing into them would be.
        if (::faccessat(AT_FDCWD, m_path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
            return fail(EACCES);
    }

    // A short fixed name: the target's own name may already be as long as the system allows.
    QByteArray pattern = folderOf(m_path) + "/.glanzer-XXXXXX";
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
    return m_error == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_error));
}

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

} // namespace glanzer
