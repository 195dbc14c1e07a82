#include "platform/worker_channel.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace glanzer {

WorkerChannel::~WorkerChannel() {
    close();
}

bool WorkerChannel::open() {
    close();
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    m_ours = ends[0];
    m_theirs = ends[1];
    const int flags = ::fcntl(m_ours, F_GETFL);
    if (flags < 0 || ::fcntl(m_ours, F_SETFL, flags | O_NONBLOCK) != 0) {
        close();
        return false;
    }
    return true;
}

std::function<void()> WorkerChannel::workerSetup(int descriptor) const {
    return [theirs = m_theirs, descriptor] {
        // dup2 onto itself would keep close-on-exec set.
        if (theirs == descriptor)
            ::fcntl(theirs, F_SETFD, 0);
        else
            ::dup2(theirs, descriptor);
    };
}

void WorkerChannel::releaseWorkerEnd() {
    if (m_theirs >= 0)
        ::close(m_theirs);
    m_theirs = -1;
}

WorkerChannel::Outcome WorkerChannel::receive(std::span<std::uint8_t> room, std::size_t& received) {
    received = 0;
    for (;;) {
        const ssize_t n = ::recv(m_ours, room.data(), room.size(), 0);
        if (n > 0) {
            received = static_cast<std::size_t>(n);
            return Outcome::Received;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return Outcome::NothingYet;
        // The worker hung up, or the socket failed.
        return Outcome::Closed;
    }
}

void WorkerChannel::send(std::span<const std::uint8_t> bytes) {
    if (m_ours < 0)
        return;
    while (::send(m_ours, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0 && errno == EINTR) {
    }
}

void WorkerChannel::close() {
    releaseWorkerEnd();
    if (m_ours >= 0)
        ::close(m_ours);
    m_ours = -1;
}

} // namespace glanzer
