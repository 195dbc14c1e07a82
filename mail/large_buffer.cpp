/*
 * Reserves the capacity in one step and asks for large pages only from 4 MiB up; a buffer that is
 * already big enough is left as it is.
 */
#include "mail/large_buffer.h"

#include "platform/large_buffer.h"

void reserveLarge(QByteArray& buffer, qsizetype capacity) {
    constexpr qsizetype large = qsizetype(4) << 20;
    if (capacity <= buffer.capacity())
        return;
    buffer.reserve(capacity);
    if (capacity >= large)
        LargeBuffer::preferLargePages(buffer.data(), std::size_t(buffer.capacity()));
}
