/*
 * Gives a test a small private tmpfs that it can fill or make read-only. mountTmpfs first moves
 * the calling process, at most once, into a mount namespace of its own, adding a user namespace
 * when not running as root, and makes / private; only then does it mount the tmpfs.
 * remountReadOnly works on a folder that mountTmpfs has already mounted. Each returns an empty
 * string on success, else the reason.
 */
#include "tests/support/private_mount.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace PrivateMount {

namespace {

// Writes with a single call and counts a short write as failure, because the /proc map files take
// their whole text in one write.
bool writeText(const char* path, const QByteArray& text) {
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), static_cast<size_t>(text.size())) == text.size();
    ::close(fd);
    return ok;
}

QString enterPrivateMountNamespace() {
    // The static keeps the first outcome, so the namespace is entered once and every later call
    // repeats the same reason when it failed.
    static QString outcome = [] {
        if (::geteuid() != 0) {
            // Unprivileged: a user namespace of our own makes us root over our own mounts.
            const QByteArray uid = QByteArray::number(::geteuid()), gid = QByteArray::number(::getegid());
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return QStringLiteral("unshare(user, mount): ") +
                       QString::fromLocal8Bit(std::strerror(errno));
            // An unprivileged process must deny setgroups before it may write gid_map; each map
            // makes id 0 inside stand for our own id outside.
            if (!writeText("/proc/self/setgroups", "deny") ||
                !writeText("/proc/self/uid_map", "0 " + uid + " 1") ||
                !writeText("/proc/self/gid_map", "0 " + gid + " 1"))
                return QStringLiteral("cannot map our user in the new namespace");
        } else if (::unshare(CLONE_NEWNS) != 0) {
            return QStringLiteral("unshare(mount): ") + QString::fromLocal8Bit(std::strerror(errno));
        }
        // Recursively private, so the tmpfs mounted later does not propagate back into the outer
        // mount tree.
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("making / private: ") + QString::fromLocal8Bit(std::strerror(errno));
        return QString();
    }();
    return outcome;
}

} // namespace

QString mountTmpfs(const QString& folder, int kilobytes) {
    const QString why = enterPrivateMountNamespace();
    if (!why.isEmpty())
        return why;
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, options.constData()) != 0)
        return QStringLiteral("mount tmpfs: ") + QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

// Does not enter the namespace itself, so mountTmpfs must have succeeded on this folder first.
QString remountReadOnly(const QString& folder) {
    if (::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) !=
        0)
        return QStringLiteral("remount read-only: ") + QString::fromLocal8Bit(std::strerror(errno));
    return QString();
}

} // namespace PrivateMount
