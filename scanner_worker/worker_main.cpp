// The scanner worker: reaches SANE for the program, in a process of its own, so that a backend
// that crashes or hangs takes only this process with it. It speaks the scanner protocol on the
// socket named by `--socket <descriptor>`: a device list, or one scan (open, settings, pages).
#include "platform/scanner_sane.h"
#include "scanner_worker/scanner_protocol.h"

#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

using namespace glanzer;

namespace {

using namespace glanzer::ScannerProtocol;

class Channel {
public:
    explicit Channel(int fd)
        : m_fd(fd) {}

    // False once the program is gone. The payload goes from where it lies: a page's data is
    // not copied on its way.
    bool send(Kind kind, std::span<const std::uint8_t> payload = {}) {
        auto head = header(kind, payload.size());
        iovec parts[2] = {{head.data(), head.size()},
                          {const_cast<std::uint8_t*>(payload.data()), payload.size()}};
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = payload.empty() ? 1 : 2;
        while (message.msg_iovlen > 0) {
            const ssize_t n = ::sendmsg(m_fd, &message, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            // What is left of the parts after the bytes sent.
            auto done = static_cast<std::size_t>(n);
            while (message.msg_iovlen > 0 && done >= message.msg_iov->iov_len) {
                done -= message.msg_iov->iov_len;
                ++message.msg_iov;
                --message.msg_iovlen;
            }
            if (message.msg_iovlen > 0) {
                message.msg_iov->iov_base = static_cast<std::uint8_t*>(message.msg_iov->iov_base) + done;
                message.msg_iov->iov_len -= done;
            }
        }
        return true;
    }

    // The requests, read on a thread of their own so that a cancel reaches a scan that waits
    // for the scanner.
    void listen(Scanner::SaneScanners& scanners) {
        std::vector<std::uint8_t> buffer;
        std::uint8_t chunk[4096];
        for (;;) {
            const ssize_t n = ::read(m_fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            buffer.insert(buffer.end(), chunk, chunk + n);
            for (;;) {
                const ReadResult r = readFrame(buffer);
                if (r.status == ReadResult::Status::NeedMore)
                    break;
                if (r.status == ReadResult::Status::Garbage) {
                    hangUp(scanners);
                    return;
                }
                if (r.frame.kind == Kind::Cancel)
                    scanners.cancel();
                else
                    push({r.frame.kind, {r.frame.payload.begin(), r.frame.payload.end()}});
                buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(r.consumed));
            }
        }
        hangUp(scanners);
    }

    struct Request {
        Kind kind;
        std::vector<std::uint8_t> payload;
    };

    // The next request; none once the program hung up.
    std::optional<Request> next() {
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return !m_requests.empty() || m_hungUp; });
        if (m_requests.empty())
            return std::nullopt;
        Request r = std::move(m_requests.front());
        m_requests.pop_front();
        return r;
    }

private:
    void push(Request request) {
        const std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        m_ready.notify_one();
    }

    // The program is gone or speaks garbage: whatever runs stops.
    void hangUp(Scanner::SaneScanners& scanners) {
        scanners.cancel();
        const std::lock_guard lock(m_mutex);
        m_hungUp = true;
        m_ready.notify_one();
    }

    int m_fd;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Request> m_requests;
    bool m_hungUp = false;
};

// Reads pages until the scanner has no more, sending each as it is read.
Outcome scan(Scanner::SaneScanners& scanners, Channel& channel) {
    using Start = Scanner::SaneScanners::Start;
    using Read = Scanner::SaneScanners::Read;
    std::vector<std::uint8_t> buffer(pageDataChunk);
    int pages = 0;
    for (;;) {
        PageStart page;
        switch (scanners.startPage(page)) {
        case Start::Started:
            break;
        case Start::NoDocuments:
            return pages > 0 ? Outcome::Done : Outcome::StartFailed;
        case Start::Unreadable:
        case Start::Failed:
            return pages > 0 ? Outcome::Interrupted : Outcome::StartFailed;
        }
        if (!channel.send(Kind::PageStart, encode(page)))
            return Outcome::Cancelled;
        const auto lineBytes = static_cast<std::uint64_t>(page.layout.bytesPerLine);
        const std::uint64_t expected = lineBytes * static_cast<std::uint64_t>(page.lines);
        std::uint64_t received = 0;
        // The page is complete once its bytes are all in, whatever the backend does after:
        // its end is not waited for.
        while (expected == 0 || received < expected) {
            const std::size_t room =
                expected == 0
                    ? buffer.size()
                    : static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), expected - received));
            std::size_t length = 0;
            const Read read = scanners.read(std::span(buffer).first(room), length);
            if (read == Read::Cancelled)
                return Outcome::Cancelled;
            if (read == Read::Failed)
                return Outcome::Interrupted;
            if (read == Read::End)
                break;
            if (length == 0)
                continue;
            received += length;
            if (received > maxPageBytes)
                return Outcome::Interrupted;
            if (!channel.send(Kind::PageData, std::span(buffer).first(length)))
                return Outcome::Cancelled;
        }
        if (received < lineBytes)
            return Outcome::Interrupted;
        if (!channel.send(Kind::PageEnd))
            return Outcome::Cancelled;
        ++pages;
        if (!scanners.feeder())
            return Outcome::Done;
        // A feeder's next sheet starts once the backend has ended this one.
        if (expected != 0) {
            std::size_t length = 0;
            Read read = Read::Data;
            while (read == Read::Data)
                read = scanners.read(buffer, length);
            if (read == Read::Cancelled)
                return Outcome::Cancelled;
        }
    }
}

int socketArgument(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--socket") == 0) {
            char* end = nullptr;
            const long fd = std::strtol(argv[i + 1], &end, 10);
            if (*end == '\0' && fd >= 0 && fd < 65536)
                return static_cast<int>(fd);
        }
    return -1;
}

// Serves requests until a scan or an open ends the worker's task, or the program hangs up.
int serve(Scanner::SaneScanners& scanners, Channel& channel) {
    while (const std::optional<Channel::Request> request = channel.next()) {
        switch (request->kind) {
        case Kind::ListDevices:
            if (!channel.send(Kind::Devices, encode(scanners.devices())))
                return 1;
            break;
        case Kind::Open: {
            const std::optional<OpenRequest> open = decodeOpenRequest(request->payload);
            if (!open || !scanners.open(open->device, open->values)) {
                channel.send(Kind::Finished, encode(Outcome::OpenFailed));
                return 0;
            }
            if (!channel.send(Kind::Settings, encode(scanners.settings())))
                return 1;
            break;
        }
        case Kind::Scan: {
            const std::optional<Values> values = decodeValues(request->payload);
            if (values)
                scanners.apply(*values);
            channel.send(Kind::Finished, encode(values ? scan(scanners, channel) : Outcome::StartFailed));
            return 0;
        }
        default:
            // Words only the worker says: the program is confused, and nothing is done.
            return 1;
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const int fd = socketArgument(argc, argv);
    if (fd < 0)
        return 2;
    Channel channel(fd);
    Scanner::SaneScanners scanners;
    // The listener may wait on the socket for as long as the process lives.
    std::thread(&Channel::listen, &channel, std::ref(scanners)).detach();
    const int code = serve(scanners, channel);
    // The device is left as a scanner expects; the rest goes with the process, which ends here
    // while the listener still holds the objects above.
    scanners.close();
    std::_Exit(code);
}
