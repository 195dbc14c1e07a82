#include "platform/large_buffer.h"

#include <cstdlib>
#include <sys/mman.h>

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
    const std::size_t rounded = (bytes + hugePage - 1) / hugePage * hugePage;
    void* block = std::aligned_alloc(hugePage, rounded);
    // Only advice: where huge pages are off, the block is used in small pages.
    if (block != nullptr)
        ::madvise(block, rounded, MADV_HUGEPAGE);
    return Pointer(static_cast<unsigned char*>(block));
}

} // namespace LargeBuffer
