#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

namespace glanzer {

// Memory for large pixel buffers. Blocks of a few megabytes are asked of the system in huge
// pages where it offers them (Linux transparent huge pages, "madvise" mode): on a virtual
// machine, touching a fresh 24 MB buffer one 4 KiB page at a time can take some 170 ms, with
// huge pages about 5 ms. The contents start undefined.
namespace LargeBuffer {

struct Deleter {
    void operator()(unsigned char* bytes) const;
};
using Pointer = std::unique_ptr<unsigned char[], Deleter>;

// `bytes` bytes, or null when the memory cannot be had.
Pointer allocate(std::size_t bytes);

// Asks for huge pages over the whole 2 MiB pages inside [data, data + size) of memory allocated
// elsewhere. Only advice: nothing changes where the system does not follow it.
void preferLargePages(void* data, std::size_t size);

// Room for `capacity` bytes in `buffer`, taken at once; for a buffer of megabytes the system
// is asked for large pages, so that filling it is not mostly page faults.
void reserve(QByteArray& buffer, qsizetype capacity);

} // namespace LargeBuffer

} // namespace glanzer
