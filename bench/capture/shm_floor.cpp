/*
 * Measures the cheapest screen grab: a shared-memory segment sized for the root window at 4 bytes
 * a pixel is attached to the X server over Qt's connection, and each grab fills it, then copies it
 * into a new buffer. The constructor stops at the first failure and leaves the address null, so
 * valid() reports false. Callers check valid() before grabAndCopy, which uses the segment without
 * checking. The destructor detaches and removes whatever was made.
 */
#include "bench/capture/shm_floor.h"

#include <QGuiApplication>

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>

struct ShmFloor::Segment {
    xcb_connection_t* connection = nullptr;
    xcb_window_t root = 0;
    int width = 0;
    int height = 0;
    std::size_t bytes = 0;
    // An id of -1 and a null address mean the segment was never made.
    int id = -1;
    unsigned char* address = nullptr;
    xcb_shm_seg_t segment = 0;
};

ShmFloor::ShmFloor()
    : m_segment(std::make_unique<Segment>()) {
    Segment& s = *m_segment;
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    s.connection = x11 != nullptr ? x11->connection() : nullptr;
    if (s.connection == nullptr)
        return;
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(s.connection)).data;
    s.root = screen->root;
    s.width = screen->width_in_pixels;
    s.height = screen->height_in_pixels;
    // For example, 1920 x 1080 x 4 gives 8,294,400 bytes.
    s.bytes = static_cast<std::size_t>(s.width) * static_cast<std::size_t>(s.height) * 4;
    s.id = shmget(IPC_PRIVATE, s.bytes, IPC_CREAT | 0600);
    if (s.id < 0)
        return;
    void* address = shmat(s.id, nullptr, 0);
    // On failure shmat returns (void*)-1, not null.
    if (address == reinterpret_cast<void*>(-1))
        return;
    s.address = static_cast<unsigned char*>(address);
    s.segment = xcb_generate_id(s.connection);
    xcb_shm_attach(s.connection, s.segment, static_cast<uint32_t>(s.id), 0);
    // Flushing sends the attach request now, ahead of any GetImage.
    xcb_flush(s.connection);
}

ShmFloor::~ShmFloor() {
    const Segment& s = *m_segment;
    if (s.address != nullptr) {
        xcb_shm_detach(s.connection, s.segment);
        xcb_flush(s.connection);
        shmdt(s.address);
    }
    // This runs even when shmat failed, so the segment id does not outlive the object.
    if (s.id >= 0)
        shmctl(s.id, IPC_RMID, nullptr);
}

bool ShmFloor::valid() const {
    return m_segment->address != nullptr;
}

unsigned char ShmFloor::grabAndCopy() {
    const Segment& s = *m_segment;
    const auto cookie =
        xcb_shm_get_image(s.connection, s.root, 0, 0, static_cast<uint16_t>(s.width),
                          static_cast<uint16_t>(s.height), ~0U, XCB_IMAGE_FORMAT_Z_PIXMAP, s.segment, 0);
    // Waiting for the reply means the pixels are in the segment before the copy. Only the reply
    // struct is freed.
    std::free(xcb_shm_get_image_reply(s.connection, cookie, nullptr));
    auto* copy = static_cast<unsigned char*>(std::malloc(s.bytes));
    std::memcpy(copy, s.address, s.bytes);
    // Reading the middle byte makes the copy's result used.
    const unsigned char first = copy[s.bytes / 2];
    std::free(copy);
    return first;
}
