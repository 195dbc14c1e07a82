#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <memory>

// The least a screen grab can cost: one MIT-SHM GetImage of the root window into a segment
// kept between grabs, then a copy into a freshly allocated buffer of the same size.
class ShmFloor {
public:
    explicit ShmFloor(xcb_connection_t* connection);
    ~ShmFloor();
    bool valid() const { return m_address != nullptr; }
    // One grab and copy; returns the copy's first byte so the work cannot be optimised away.
    unsigned char grabAndCopy();

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    int m_width = 0;
    int m_height = 0;
    std::size_t m_bytes = 0;
    int m_id = -1;
    unsigned char* m_address = nullptr;
    unsigned int m_segment = 0;
};
