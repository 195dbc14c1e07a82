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

void detachSegment(uchar* p) {
    shmdt(p);
}

PixelBuffer heapBuffer(qsizetype bytes) {
    return PixelBuffer(static_cast<uchar*>(std::calloc(static_cast<size_t>(bytes), 1)), &freeHeap);
}

// Marks a shared segment for removal when its id goes out of scope: the memory itself lives
// on until the last process attached to it detaches.
struct SegmentId {
    int id;
    ~SegmentId() { shmctl(id, IPC_RMID, nullptr); }
};

// Reads straight into a fresh shared segment that then becomes the picture's memory: the
// server writes the pixels once and nothing is copied on our side.
std::optional<Bitmap> grabShared(xcb_connection_t* c, xcb_window_t root, const QRect& area,
                                 const PixelLayout& layout) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (shm == nullptr || shm->present == 0)
        return std::nullopt;

    const qsizetype bpl = layout.bytesPerLine(area.width());
    const auto bytes = static_cast<size_t>(bpl) * static_cast<size_t>(area.height());
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0)
        return std::nullopt;
    const SegmentId segment{id};
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1))
        return std::nullopt;
    PixelBuffer pixels(static_cast<uchar*>(address), &detachSegment);

    // A remote server cannot attach our segment; the read then fails and the caller falls
    // back to a plain GetImage.
    const xcb_shm_seg_t serverSegment = xcb_generate_id(c);
    xcb_shm_attach(c, serverSegment, static_cast<uint32_t>(id), 0);
    const auto cookie =
        xcb_shm_get_image(c, root, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
                          static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()), ~0U,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, serverSegment, 0);
    xcb_generic_error_t* rawError = nullptr;
    const Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(c, cookie, &rawError));
    const Reply<xcb_generic_error_t> error(rawError);
    xcb_shm_detach(c, serverSegment);
    xcb_flush(c);
    if (!reply || error)
        return std::nullopt;
    return Bitmap{std::move(pixels), area.size(), bpl, layout.format};
}

std::optional<Bitmap> grabPlain(xcb_connection_t* c, xcb_window_t root, const QRect& area,
                                const PixelLayout& layout) {
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                      static_cast<uint16_t>(area.height()), ~0U);
    const Reply<xcb_get_image_reply_t> reply(xcb_get_image_reply(c, cookie, nullptr));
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

QRect rootRect(xcb_connection_t* c, xcb_window_t root) {
    // Read each time: the root grows and shrinks with RandR.
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, root), nullptr));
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
    const Reply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, active, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
        return std::nullopt;
    if (xcb_get_property_value_length(reply.get()) < 4)
        return xcb_window_t{0};
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

xcb_window_t focusWindow(xcb_connection_t* c) {
    const Reply<xcb_get_input_focus_reply_t> reply(
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return reply->focus;
}

// The ancestor of `window` that is a child of the root: the window manager's frame, or the
// window itself when nothing reparented it. 0 when the window is gone.
xcb_window_t topLevel(xcb_connection_t* c, xcb_window_t root, xcb_window_t window) {
    while (window != 0 && window != root) {
        const Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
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
    const Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, originCookie, nullptr));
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

    const QRect visible = area & rootRect(c, root);
    std::optional<Bitmap> shown;
    if (!visible.isEmpty()) {
        shown = grabShared(c, root, visible, *layout);
        if (!shown)
            shown = grabPlain(c, root, visible, *layout);
    }
    if (shown && visible == area)
        return std::move(*shown);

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

} // namespace ScreenGrab
