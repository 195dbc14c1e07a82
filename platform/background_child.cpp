#include "platform/background_child.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace glanzer {

namespace BackgroundChild {

namespace {

// The child's end of the pipe its exit code goes through; -1 in the parent and once reported.
int reportFd = -1;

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
        reportFd = fds[1];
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
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO})
            ::dup2(null, fd);
        ::close(null);
    }
}

} // namespace BackgroundChild

} // namespace glanzer
