#include "platform/screen_grab.h"

#include "platform/x_connection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <optional>

namespace ScreenGrab {

namespace {

using XConnection::Reply;

// A reply, with any error freed here instead of reaching Qt as an event it would report.
template <typename ReplyType, typename Cookie>
Reply<ReplyType> replyOf(ReplyType* (*read)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                         xcb_connection_t* c, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    Reply<ReplyType> reply(read(c, cookie, &error));
    std::free(error);
    return reply;
}

// How the root window's pixels are laid out in a ZPixmap image.
struct PixelLayout {
    QImage::Format format = QImage::Format_Invalid;
    int bytesPerPixel = 0;
    int scanlinePadBytes = 4;

    qsizetype bytesPerLine(int width) const {
        const qsizetype bytes = qsizetype(width) * bytesPerPixel;
        return (bytes + scanlinePadBytes - 1) / scanlinePadBytes * scanlinePadBytes;
    }
};

// X displays here are TrueColor: 24 or 32 bits in 32-bit pixels, or 16 bits as 5-6-5. Colour
// maps of 8-bit displays (where the palette would matter) are not read at all.
std::optional<PixelLayout> rootLayout(xcb_connection_t* c) {
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(setup).data;
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
        return std::nullopt;

    const xcb_visualtype_t* visual = nullptr;
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem > 0 && visual == nullptr;
         xcb_depth_next(&depths)) {
        for (auto v = xcb_depth_visuals_iterator(depths.data); v.rem > 0; xcb_visualtype_next(&v))
            if (v.data->visual_id == screen->root_visual) {
                visual = v.data;
                break;
            }
    }
    if (visual == nullptr || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR)
        return std::nullopt;

    PixelLayout layout;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem > 0; xcb_format_next(&f))
        if (f.data->depth == screen->root_depth) {
            layout.bytesPerPixel = f.data->bits_per_pixel / 8;
            layout.scanlinePadBytes = f.data->scanline_pad / 8;
        }
    const bool rgb888 =
        visual->red_mask == 0xff0000 && visual->green_mask == 0xff00 && visual->blue_mask == 0xff;
    const bool rgb565 =
        visual->red_mask == 0xf800 && visual->green_mask == 0x7e0 && visual->blue_mask == 0x1f;
    if ((screen->root_depth == 24 || screen->root_depth == 32) && layout.bytesPerPixel == 4 && rgb888)
        layout.format = QImage::Format_RGB32;
    else if (screen->root_depth == 16 && layout.bytesPerPixel == 2 && rgb565)
        layout.format = QImage::Format_RGB16;
    else
        return std::nullopt;
    if (layout.scanlinePadBytes <= 0)
        layout.scanlinePadBytes = 4;
    return layout;
}

void freeHeap(uchar* p) {
    std::free(p);
}

PixelBuffer heapBuffer(qsizetype bytes) {
    return PixelBuffer(static_cast<uchar*>(std::calloc(static_cast<size_t>(bytes), 1)), &freeHeap);
}

// A shared memory segment both we and the server have attached, kept from one grab to the
// next: attaching a fresh one costs the server far more than the grab itself (it faults in
// every page again). It is marked for removal as soon as the server holds it, so the system
// frees it when we exit, whatever way we exit; the server lets go when our connection closes.
class SharedSegment {
public:
    ~SharedSegment() { release(false); }

    // A segment of at least `bytes` attached on connection `c`; null when none can be made.
    uchar* reserve(xcb_connection_t* c, size_t bytes) {
        if (m_address != nullptr && m_connection == c && m_bytes >= bytes)
            return m_address;
        release(m_connection == c);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* address = shmat(id, nullptr, 0);
        const xcb_shm_seg_t segment = xcb_generate_id(c);
        // A remote server cannot attach our segment: the caller then reads without it.
        const Reply<xcb_generic_error_t> error(
            address == reinterpret_cast<void*>(-1)
                ? nullptr
                : xcb_request_check(c, xcb_shm_attach_checked(c, segment, static_cast<uint32_t>(id), 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return nullptr;
        if (error) {
            shmdt(address);
            return nullptr;
        }
        m_connection = c;
        m_address = static_cast<uchar*>(address);
        m_bytes = bytes;
        m_segment = segment;
        return m_address;
    }

    xcb_shm_seg_t segment() const { return m_segment; }

private:
    // The server side is only told while the connection is known to be open.
    void release(bool detachServer) {
        if (m_address == nullptr)
            return;
        if (detachServer)
            xcb_shm_detach(m_connection, m_segment);
        shmdt(m_address);
        m_address = nullptr;
        m_connection = nullptr;
    }

    xcb_connection_t* m_connection = nullptr;
    uchar* m_address = nullptr;
    size_t m_bytes = 0;
    xcb_shm_seg_t m_segment = 0;
};

// Reads into the kept shared segment, then copies into memory the picture owns.
std::optional<Bitmap> grabShared(xcb_connection_t* c, xcb_window_t root, const QRect& area,
                                 const PixelLayout& layout) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0)
        return std::nullopt;

    static SharedSegment shared;
    const qsizetype bpl = layout.bytesPerLine(area.width());
    const qsizetype bytes = bpl * area.height();
    const uchar* address = shared.reserve(c, static_cast<size_t>(bytes));
    if (address == nullptr)
        return std::nullopt;
    const auto cookie =
        xcb_shm_get_image(c, root, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                          static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0U,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, shared.segment(), 0);
    const Reply<xcb_shm_get_image_reply_t> reply = replyOf(&xcb_shm_get_image_reply, c, cookie);
    if (!reply)
        return std::nullopt;
    PixelBuffer pixels(static_cast<uchar*>(std::malloc(static_cast<size_t>(bytes))), &freeHeap);
    if (!pixels)
        return std::nullopt;
    std::memcpy(pixels.get(), address, static_cast<size_t>(bytes));
    return Bitmap{std::move(pixels), area.size(), bpl, layout.format};
}

std::optional<Bitmap> grabPlain(xcb_connection_t* c, xcb_window_t root, const QRect& area,
                                const PixelLayout& layout) {
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                      static_cast<uint16_t>(area.height()), ~0U);
    const Reply<xcb_get_image_reply_t> reply = replyOf(&xcb_get_image_reply, c, cookie);
    const qsizetype bpl = layout.bytesPerLine(area.width());
    const qsizetype bytes = bpl * area.height();
    if (!reply || xcb_get_image_data_length(reply.get()) < bytes)
        return std::nullopt;
    PixelBuffer pixels = heapBuffer(bytes);
    if (!pixels)
        return std::nullopt;
    std::memcpy(pixels.get(), xcb_get_image_data(reply.get()), static_cast<size_t>(bytes));
    return Bitmap{std::move(pixels), area.size(), bpl, layout.format};
}

// Pixels of an area that lies wholly on the screen; none when the server refuses it.
std::optional<Bitmap> grabOnScreen(xcb_connection_t* c, xcb_window_t root, const QRect& area,
                                   const PixelLayout& layout) {
    std::optional<Bitmap> bitmap = grabShared(c, root, area, layout);
    return bitmap ? std::move(bitmap) : grabPlain(c, root, area, layout);
}

QRect rootRect(xcb_connection_t* c, xcb_window_t root) {
    // Read each time: the root grows and shrinks with RandR.
    const Reply<xcb_get_geometry_reply_t> geometry =
        replyOf(&xcb_get_geometry_reply, c, xcb_get_geometry(c, root));
    return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 1, static_cast<uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// The window the window manager calls active; nullopt when there is no such property (no
// window manager), 0 when it names no window.
std::optional<xcb_window_t> netActiveWindow(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t active = atom(c, "_NET_ACTIVE_WINDOW");
    if (active == XCB_ATOM_NONE)
        return std::nullopt;
    const Reply<xcb_get_property_reply_t> reply =
        replyOf(&xcb_get_property_reply, c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return std::nullopt;
    if (xcb_get_property_value_length(reply.get()) < 4)
        return xcb_window_t{0};
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t focusWindow(xcb_connection_t* c) {
    const Reply<xcb_get_input_focus_reply_t> reply =
        replyOf(&xcb_get_input_focus_reply, c, xcb_get_input_focus(c));
    if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return reply->focus;
}

// The ancestor of `window` that is a child of the root: the window manager's frame, or the
// window itself when nothing reparented it. 0 when the window is gone.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    while (window != 0 && window != root) {
        const Reply<xcb_query_tree_reply_t> tree =
            replyOf(&xcb_query_tree_reply, c, xcb_query_tree(c, window));
        if (!tree)
            return 0;
        if (tree->parent == root)
            return window;
        window = tree->parent;
    }
    return 0;
}

} // namespace

WindowId rootWindow() {
    return XConnection::root(XConnection::get());
}

WindowId activeWindow() {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    if (root == 0)
        return 0;
    const std::optional<xcb_window_t> active = netActiveWindow(c, root);
    return topLevel(c, root, active ? *active : focusWindow(c));
}

QRect windowRect(WindowId window) {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    if (root == 0 || window == 0)
        return {};
    const auto geometryCookie = xcb_get_geometry(c, window);
    const auto originCookie = xcb_translate_coordinates(c, window, root, 0, 0);
    const Reply<xcb_get_geometry_reply_t> geometry = replyOf(&xcb_get_geometry_reply, c, geometryCookie);
    const Reply<xcb_translate_coordinates_reply_t> origin =
        replyOf(&xcb_translate_coordinates_reply, c, originCookie);
    if (!geometry || !origin)
        return {};
    // The origin is inside the border; the outer rectangle starts a border's width before it.
    const int border = geometry->border_width;
    return {origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
            geometry->height + 2 * border};
}

Bitmap grabRootArea(const QRect& area) {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    if (root == 0 || area.isEmpty())
        return {};
    const std::optional<PixelLayout> layout = rootLayout(c);
    if (!layout)
        return {};

    const auto grab = [&](const QRect& rect) { return grabOnScreen(c, root, rect, *layout); };
    // Most areas lie on the screen and are read at once. The server refuses an area that
    // crosses the screen's edge; only then is the screen's size read, to clip the area.
    if (std::optional<Bitmap> whole = grab(area))
        return std::move(*whole);
    const QRect visible = area & rootRect(c, root);
    std::optional<Bitmap> shown;
    if (!visible.isEmpty() && visible != area)
        shown = grab(visible);

    // Partly or wholly off the screen: what lies outside stays black.
    const qsizetype bpl = layout->bytesPerLine(area.width());
    Bitmap whole{heapBuffer(bpl * area.height()), area.size(), bpl, layout->format};
    if (!whole.pixels)
        return {};
    if (shown) {
        const QPoint offset = visible.topLeft() - area.topLeft();
        const auto rowBytes =
            static_cast<size_t>(visible.width()) * static_cast<size_t>(layout->bytesPerPixel);
        for (int y = 0; y < visible.height(); ++y)
            std::memcpy(whole.pixels.get() + (offset.y() + y) * bpl + offset.x() * layout->bytesPerPixel,
                        shown->pixels.get() + y * shown->bytesPerLine, rowBytes);
    }
    return whole;
}

Bitmap grabRoot() {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    const std::optional<PixelLayout> layout = rootLayout(c);
    if (root == 0 || !layout)
        return {};
    // Each round trip to the server can cost more than the grab itself on a busy machine, so
    // the screen's size and its pixels are asked for together, expecting the size the screen
    // had last time. When it has changed since (RandR), the grab is made again at the new size.
    static QSize expected;
    if (expected.isEmpty()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        expected = QSize(screen->width_in_pixels, screen->height_in_pixels);
    }
    const auto geometryCookie = xcb_get_geometry(c, root);
    std::optional<Bitmap> bitmap = grabOnScreen(c, root, QRect(QPoint(0, 0), expected), *layout);
    const Reply<xcb_get_geometry_reply_t> geometry = replyOf(&xcb_get_geometry_reply, c, geometryCookie);
    if (!geometry)
        return {};
    const QSize size(geometry->width, geometry->height);
    if (bitmap && size == expected)
        return std::move(*bitmap);
    expected = size;
    return grabRootArea(QRect(QPoint(0, 0), size));
}

} // namespace ScreenGrab
