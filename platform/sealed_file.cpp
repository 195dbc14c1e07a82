/*
 * Writes bytes into an anonymous memory file that allows sealing, then seals it against writing,
 * shrinking, growing and further seals, so another process can map it unchanged. The reading side
 * checks that a received descriptor is a regular file with those seals and a size between one byte
 * and a limit, and maps it read-only. SealedFile keeps the error that first stopped it: once
 * creation, a write or the seal fails, the descriptor is closed and later calls return that error.
 */
#include "platform/sealed_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace glanzer {

namespace {

// What makes the file safe to map in another process: it can no more change nor shrink.
constexpr int neededSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW;

} // namespace

SealedFile::SealedFile(const char* name) {
    m_fd = ::memfd_create(name, MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (m_fd < 0)
        m_error = errno;
}

SealedFile::~SealedFile() {
    if (m_fd >= 0)
        ::close(m_fd);
}

int SealedFile::write(const void* data, std::size_t size) {
    if (m_fd < 0)
        return m_error != 0 ? m_error : EBADF;
    const auto* bytes = static_cast<const char*>(data);
    // Loops because one write may store fewer bytes than asked; EINTR retries without advancing.
    while (size > 0) {
        const ssize_t written = ::write(m_fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        bytes += written;
        size -= std::size_t(written);
    }
    return 0;
}

int SealedFile::seal() {
    if (m_fd < 0)
        return m_error != 0 ? m_error : EBADF;
    // F_SEAL_SEAL also forbids adding any seal afterwards; a failure here closes the file.
    if (::fcntl(m_fd, F_ADD_SEALS, neededSeals | F_SEAL_SEAL) != 0)
        return fail(errno);
    return 0;
}

// Later writes and seals see the closed descriptor and return this error without acting.
int SealedFile::fail(int error) {
    ::close(std::exchange(m_fd, -1));
    m_error = error;
    return error;
}

std::optional<SealedFileView> SealedFileView::map(int fd, std::size_t maxSize, QString& why) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        why = QStringLiteral("the descriptor cannot be examined");
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        why = QStringLiteral("not a file in memory");
        return std::nullopt;
    }
    // A file of the disk cannot be sealed (EINVAL): only a memory file is taken.
    const int seals = ::fcntl(fd, F_GET_SEALS);
    if (seals < 0 || (seals & neededSeals) != neededSeals) {
        why = QStringLiteral("the file is not sealed against changes");
        return std::nullopt;
    }
    if (info.st_size <= 0 || std::size_t(info.st_size) > maxSize) {
        why = QStringLiteral("the file is empty or larger than %1 bytes").arg(maxSize);
        return std::nullopt;
    }
    const auto size = std::size_t(info.st_size);
    // Read-only and private, so nothing done through this mapping reaches the file.
    void* data = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (data == MAP_FAILED) {
        why = QStringLiteral("the file cannot be mapped");
        return std::nullopt;
    }
    return SealedFileView(data, size);
}

SealedFileView::SealedFileView(SealedFileView&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_size(std::exchange(other.m_size, 0)) {}

// Unmaps the view's own mapping before taking the other's; the moved-from view is left empty, so
// its destructor unmaps nothing.
SealedFileView& SealedFileView::operator=(SealedFileView&& other) noexcept {
    if (this != &other) {
        if (m_data != nullptr)
            ::munmap(m_data, m_size);
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
    }
    return *this;
}

SealedFileView::~SealedFileView() {
    if (m_data != nullptr)
        ::munmap(m_data, m_size);
}

} // namespace glanzer
