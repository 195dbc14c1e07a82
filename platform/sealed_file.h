#pragma once

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <optional>

namespace glanzer {

// A file in memory (memfd) that another process may read once it is sealed: from then on
// nobody can write, grow or shrink it, so its reader can map it without fearing a change under
// its feet or a fault past a shortened end. It carries what a bus message may not (more than
// 64 MiB) as one file descriptor.
class SealedFile {
public:
    // Makes an empty file; failed() tells whether it could be made.
    explicit SealedFile(const char* name);
    ~SealedFile();
    SealedFile(const SealedFile&) = delete;
    SealedFile& operator=(const SealedFile&) = delete;

    // Appends `size` bytes. Returns 0, or the system's error number (the file is then closed).
    int write(const void* data, std::size_t size);
    // Seals the file against any change. Returns 0, or the system's error number.
    int seal();

    // -1 when the file could not be made, or after a failure.
    int fd() const { return m_fd; }
    // The error number of the failure that closed the file; 0 when none.
    int error() const { return m_error; }

private:
    int fail(int error);

    int m_fd = -1;
    int m_error = 0;
};

// The bytes of a sealed file handed over by another process, mapped for reading. Move-only.
class SealedFileView {
public:
    // Maps `fd` (which stays the caller's) when it is a regular file sealed against writing,
    // growing and shrinking, of 1 to `maxSize` bytes; else none, and `why` says which check
    // failed.
    static std::optional<SealedFileView> map(int fd, std::size_t maxSize, QString& why);

    SealedFileView(SealedFileView&& other) noexcept;
    SealedFileView& operator=(SealedFileView&& other) noexcept;
    SealedFileView(const SealedFileView&) = delete;
    SealedFileView& operator=(const SealedFileView&) = delete;
    ~SealedFileView();

    QByteArrayView bytes() const { return {static_cast<const char*>(m_data), qsizetype(m_size)}; }

private:
    SealedFileView(void* data, std::size_t size)
        : m_data(data)
        , m_size(size) {}

    void* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace glanzer
