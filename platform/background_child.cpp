#include "platform/background_child.h"

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace glanzer {

namespace BackgroundChild {

namespace {

// The child's end of the pipe its exit code goes through; -1 in the parent and once reported.
int reportFd = -1;

// The first descriptor past the standard streams, where the child keeps its end of the pipe.
constexpr int firstOwnFd = 3;

// Closes every descriptor from `first` on: what the caller handed down (a lock, a pipe a
// reader waits on the end of) must not outlive the caller's own process.
void closeFrom(int first) {
    if (::close_range(unsigned(first), ~0U, 0) == 0)
        return;
    // Kernels before 5.9: listed, then closed once the listing is done, until none is left.
    for (;;) {
        DIR* listing = ::opendir("/proc/self/fd");
        if (listing == nullptr)
            return;
        int found[256];
        std::size_t count = 0;
        while (const dirent* entry = ::readdir(listing)) {
            const int fd = std::atoi(entry->d_name);
            if (fd >= first && fd != ::dirfd(listing) && count < std::size(found))
                found[count++] = fd;
        }
        ::closedir(listing);
        if (count == 0)
            return;
        for (std::size_t i = 0; i < count; ++i)
            ::close(found[i]);
    }
}

} // namespace

std::optional<int> start() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return std::nullopt; // the program then runs in the foreground
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return std::nullopt;
    }
    if (child == 0) {
        ::close(fds[0]);
        if (fds[1] != firstOwnFd) {
            ::dup3(fds[1], firstOwnFd, O_CLOEXEC);
            ::close(fds[1]);
        }
        reportFd = firstOwnFd;
        closeFrom(firstOwnFd + 1);
        return std::nullopt;
    }
    ::close(fds[1]);
    unsigned char code = 0;
    ssize_t got;
    do
        got = ::read(fds[0], &code, 1);
    while (got < 0 && errno == EINTR);
    ::close(fds[0]);
    if (got == 1)
        return code;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void detach(int exitCode) {
    if (reportFd < 0)
        return;
    const unsigned char code = static_cast<unsigned char>(exitCode);
    while (::write(reportFd, &code, 1) < 0 && errno == EINTR) {
    }
    ::close(reportFd);
    reportFd = -1;
    // Out of the caller's session and folder: its terminal may close, its folder be unmounted.
    ::setsid();
    [[maybe_unused]] const int moved = ::chdir("/");
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, fd);
        ::close(null);
    }
}

} // namespace BackgroundChild

} // namespace glanzer
