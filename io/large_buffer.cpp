/*
 * Hands out large blocks aligned to 2 MiB and asks the kernel to back them with huge pages. Both
 * allocate and reserve go through preferLargePages, which advises only on the whole 2 MiB pages
 * inside a range. Deleter frees with std::free, which matches both malloc and aligned_alloc.
 */
#include "io/large_buffer.h"

#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>

namespace glanzer {

namespace LargeBuffer {

namespace {

constexpr std::size_t hugePage = std::size_t{2} << 20;

} // namespace

void Deleter::operator()(unsigned char* bytes) const {
    std::free(bytes);
}

Pointer allocate(std::size_t bytes) {
    if (bytes < hugePage)
        return Pointer(static_cast<unsigned char*>(std::malloc(bytes == 0 ? 1 : bytes)));
    // aligned_alloc wants a size that is a multiple of the alignment, so 5 MiB is rounded up to 6
    // MiB.
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* block = std::aligned_alloc(hugePage, rounded);
    if (block != nullptr)
        preferLargePages(block, rounded);
    return Pointer(static_cast<unsigned char*>(block));
}

void preferLargePages(void* data, std::size_t size) {
    const auto first = reinterpret_cast<std::uintptr_t>(data);
    // The start is rounded up and the stop rounded down to 2 MiB boundaries, so only pages
    // entirely inside the range are advised: data at 1 MiB with size 4 MiB covers [2 MiB, 4 MiB).
    const std::uintptr_t begin = (first + hugePage - 1) & ~(std::uintptr_t{hugePage} - 1);
    const std::uintptr_t end = (first + size) & ~(std::uintptr_t{hugePage} - 1);
    // Only advice: where huge pages are off, the memory is used in small pages.
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

void reserve(QByteArray& buffer, qsizetype capacity) {
    constexpr qsizetype large = qsizetype(4) << 20;
    if (capacity <= buffer.capacity())
        return;
    buffer.reserve(capacity);
    if (capacity >= large)
        preferLargePages(buffer.data(), std::size_t(buffer.capacity()));
}

} // namespace LargeBuffer

} // namespace glanzer
