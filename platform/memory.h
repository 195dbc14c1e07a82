#pragma once

#include <cstddef>

namespace Memory {

// Asks the system to back the whole 2 MiB pages inside [data, data + size) with large pages.
// The first write to a fresh buffer of tens of megabytes then costs one page fault per 2 MiB
// instead of one per 4 KiB, which on virtual machines is most of the time spent filling it.
// Only advice: nothing changes where the system does not follow it.
void preferLargePages(void* data, std::size_t size);

} // namespace Memory
