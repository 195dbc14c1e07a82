#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace glanzer {

// A socket pair to a worker process. Our end never blocks; the worker's end is handed to the
// worker at a descriptor of its own choosing, and closed here once the worker has it.
class WorkerChannel {
public:
    WorkerChannel() = default;
    ~WorkerChannel();
    WorkerChannel(const WorkerChannel&) = delete;
    WorkerChannel& operator=(const WorkerChannel&) = delete;

    // Makes a new pair, closing any previous one; false when the system refuses.
    bool open();
    bool isOpen() const { return m_ours >= 0; }
    // Our end, for a notifier to watch.
    int descriptor() const { return m_ours; }

    // Run in the worker between fork and exec: its end at `descriptor`, kept across exec.
    std::function<void()> workerSetup(int descriptor) const;
    // Once the worker has started (or failed to): our copy of its end is of no more use.
    void releaseWorkerEnd();

    enum class Outcome { Received, NothingYet, Closed };
    // Reads what is there into `room`, up to its size; `received` is the count read.
    Outcome receive(std::span<std::uint8_t> room, std::size_t& received);
    // Sends `bytes` whole if the socket's buffer takes them at once; a request lost here is lost
    // with a worker that is gone, which the next receive tells.
    void send(std::span<const std::uint8_t> bytes);
    void close();

private:
    int m_ours = -1;
    int m_theirs = -1;
};

} // namespace glanzer
