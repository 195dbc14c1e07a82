/*
 * Rounds a buffer inward to whole 2 MiB pages and advises the kernel to use large pages for them.
 */
#include "platform/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace Memory {

void preferLargePages(void* data, std::size_t size) {
    constexpr std::uintptr_t largePage = std::uintptr_t(2) << 20;
    // For data 0x200100 and size 0x500000, begin is 0x400000 and end is 0x600000: one whole page.
    const auto begin = (reinterpret_cast<std::uintptr_t>(data) + largePage - 1) & ~(largePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(largePage - 1);
    if (end > begin)
        ::madvise(reinterpret_cast<void*>(begin), end - begin,
                  MADV_HUGEPAGE); // advice only: failure is harmless
}

} // namespace Memory
