#include "bench/capture/shm_floor.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>

ShmFloor::ShmFloor(xcb_connection_t* connection)
    : m_connection(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    m_root = screen->root;
    m_width = screen->width_in_pixels;
    m_height = screen->height_in_pixels;
    m_bytes = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4;
    m_id = shmget(IPC_PRIVATE, m_bytes, IPC_CREAT | 0600);
    if (m_id < 0)
        return;
    void* address = shmat(m_id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1))
        return;
    m_address = static_cast<unsigned char*>(address);
    m_segment = xcb_generate_id(connection);
    xcb_shm_attach(connection, m_segment, static_cast<uint32_t>(m_id), 0);
    xcb_flush(connection);
}

ShmFloor::~ShmFloor() {
    if (m_address != nullptr) {
        xcb_shm_detach(m_connection, m_segment);
        xcb_flush(m_connection);
        shmdt(m_address);
    }
    if (m_id >= 0)
        shmctl(m_id, IPC_RMID, nullptr);
}

unsigned char ShmFloor::grabAndCopy() {
    const auto cookie =
        xcb_shm_get_image(m_connection, m_root, 0, 0, static_cast<uint16_t>(m_width),
                          static_cast<uint16_t>(m_height), ~0U, XCB_IMAGE_FORMAT_Z_PIXMAP, m_segment, 0);
    std::free(xcb_shm_get_image_reply(m_connection, cookie, nullptr));
    auto* copy = static_cast<unsigned char*>(std::malloc(m_bytes));
    std::memcpy(copy, m_address, m_bytes);
    const unsigned char first = copy[m_bytes / 2];
    std::free(copy);
    return first;
}
