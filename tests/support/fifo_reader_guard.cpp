#include "tests/support/fifo_reader_guard.h"

#include <QFile>

#include <chrono>
#include <fcntl.h>
#include <future>
#include <unistd.h>

bool readReturnsWithoutWriter(const QString& fifo, const std::function<void()>& read) {
    std::future<void> done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(10)) == std::future_status::ready)
        return true;
    // A reader blocked in open() already counts as a reader, so this open does not block.
    const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    done.wait();
    return false;
}
