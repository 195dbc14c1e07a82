#include "platform/screen_grab.h"

#include "platform/x_connection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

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

const xcb_screen_t* firstScreen(xcb_connection_t* c) {
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data;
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
    const xcb_screen_t* screen = firstScreen(c);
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

bool hasSharedMemory(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
    return shm != nullptr && shm->present != 0;
}

SharedSegment& sharedSegment() {
    static SharedSegment shared;
    return shared;
}

// Reads `area` of a window or pixmap into the kept shared segment, then copies it into memory
// the picture owns.
std::optional<Bitmap> grabShared(xcb_connection_t* c, xcb_drawable_t drawable, const QRect& area,
                                 const PixelLayout& layout) {
    if (!hasSharedMemory(c))
        return std::nullopt;

    SharedSegment& shared = sharedSegment();
    const qsizetype bpl = layout.bytesPerLine(area.width());
    const qsizetype bytes = bpl * area.height();
    const uchar* address = shared.reserve(c, static_cast<size_t>(bytes));
    if (address == nullptr)
        return std::nullopt;
    const auto cookie =
        xcb_shm_get_image(c, drawable, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()),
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

std::optional<Bitmap> grabPlain(xcb_connection_t* c, xcb_drawable_t drawable, const QRect& area,
                                const PixelLayout& layout) {
    const auto cookie = xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.x()),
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

// Pixels of an area that lies wholly on the drawable; none when the server refuses it.
std::optional<Bitmap> grabOnScreen(xcb_connection_t* c, xcb_drawable_t drawable, const QRect& area,
                                   const PixelLayout& layout) {
    std::optional<Bitmap> bitmap = grabShared(c, drawable, area, layout);
    return bitmap ? std::move(bitmap) : grabPlain(c, drawable, area, layout);
}

// Writes `image` (already in the server's layout) into `pixmap`, through the kept shared
// segment where there is one, else in requests as large as the server takes.
bool putImage(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage& image,
              const PixelLayout& layout, std::uint8_t depth) {
    const int width = image.width();
    const int height = image.height();
    const qsizetype bpl = layout.bytesPerLine(width);
    const auto copyRows = [&](uchar* to, int first, int count) {
        for (int y = 0; y < count; ++y)
            std::memcpy(to + y * bpl, image.constScanLine(first + y),
                        static_cast<size_t>(width) * static_cast<size_t>(layout.bytesPerPixel));
    };
    if (hasSharedMemory(c)) {
        SharedSegment& shared = sharedSegment();
        if (uchar* address = shared.reserve(c, static_cast<size_t>(bpl * height))) {
            copyRows(address, 0, height);
            xcb_shm_put_image(c, pixmap, gc, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                              0, static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0, 0, depth,
                              XCB_IMAGE_FORMAT_Z_PIXMAP, 0, shared.segment(), 0);
            return true;
        }
    }
    const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(c)) * 4 - 1024;
    const int rowsPerRequest = int(std::min<qsizetype>(height, requestBytes / bpl));
    if (rowsPerRequest <= 0)
        return false;
    std::vector<uchar> rows(static_cast<size_t>(bpl * rowsPerRequest));
    for (int first = 0; first < height; first += rowsPerRequest) {
        const int count = std::min(rowsPerRequest, height - first);
        copyRows(rows.data(), first, count);
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(count), 0, static_cast<int16_t>(first), 0, depth,
                      static_cast<uint32_t>(bpl * count), rows.data());
    }
    return true;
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
        const xcb_screen_t* screen = firstScreen(c);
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

ServerPicture::ServerPicture(ServerPicture&& other) noexcept
    : m_pixmap(std::exchange(other.m_pixmap, 0))
    , m_owned(std::exchange(other.m_owned, false)) {}

ServerPicture& ServerPicture::operator=(ServerPicture&& other) noexcept {
    if (this != &other) {
        ServerPicture gone(std::move(*this));
        m_pixmap = std::exchange(other.m_pixmap, 0);
        m_owned = std::exchange(other.m_owned, false);
    }
    return *this;
}

ServerPicture::~ServerPicture() {
    // Without the connection (the application is ending) the server frees it with the connection.
    if (xcb_connection_t* c = XConnection::get(); c != nullptr && m_pixmap != 0 && m_owned) {
        xcb_free_pixmap(c, m_pixmap);
        xcb_flush(c);
    }
}

namespace {

// The pixmap the root is copied into, kept for the connection's life.
struct KeptPixmap {
    xcb_connection_t* connection = nullptr;
    xcb_pixmap_t pixmap = 0;
    QSize size;
};

KeptPixmap& keptPixmap() {
    static KeptPixmap kept;
    return kept;
}

// A pixmap of `size` for the root's copies: the kept one, or a new one when the screen's size
// changed; 0 when the server refuses it.
xcb_pixmap_t rootCopyPixmap(xcb_connection_t* c, xcb_window_t root, QSize size) {
    KeptPixmap& kept = keptPixmap();
    if (kept.connection == c && kept.size == size)
        return kept.pixmap;
    if (kept.connection == c)
        xcb_free_pixmap(c, kept.pixmap);
    kept = {};
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const Reply<xcb_generic_error_t> refused(
        xcb_request_check(c, xcb_create_pixmap_checked(c, firstScreen(c)->root_depth, pixmap, root,
                                                       static_cast<uint16_t>(size.width()),
                                                       static_cast<uint16_t>(size.height()))));
    if (refused)
        return 0;
    kept = {c, pixmap, size};
    return pixmap;
}

void copyRoot(xcb_connection_t* c, xcb_window_t root, xcb_pixmap_t pixmap, QSize size) {
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t includeWindows = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_create_gc(c, gc, pixmap, XCB_GC_SUBWINDOW_MODE, &includeWindows);
    xcb_copy_area(c, root, pixmap, gc, 0, 0, 0, 0, static_cast<uint16_t>(size.width()),
                  static_cast<uint16_t>(size.height()));
    xcb_free_gc(c, gc);
}

} // namespace

void ServerPicture::prepareCopyOfRoot() {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    // Once readied, the memory stays so; a held key combination asks again every millisecond.
    if (root == 0 || keptPixmap().connection == c)
        return;
    const QSize size = rootRect(c, root).size();
    if (size.isEmpty())
        return;
    // A copy touches every page of the pixmap, as the server's first use of it must.
    if (const xcb_pixmap_t pixmap = rootCopyPixmap(c, root, size); pixmap != 0) {
        copyRoot(c, root, pixmap, size);
        xcb_flush(c);
    }
}

ServerPicture ServerPicture::copyOfRoot(Bitmap& pixels) {
    pixels = {};
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    const std::optional<PixelLayout> layout = root != 0 ? rootLayout(c) : std::nullopt;
    if (!layout)
        return {};
    const QRect area = rootRect(c, root);
    if (area.isEmpty())
        return {};
    const xcb_pixmap_t pixmap = rootCopyPixmap(c, root, area.size());
    if (pixmap == 0)
        return {};

    copyRoot(c, root, pixmap, area.size());
    // Read back from the copy, not from the screen, which may have changed in between.
    std::optional<Bitmap> read = grabOnScreen(c, pixmap, area, *layout);
    if (!read)
        return {};
    pixels = std::move(*read);
    return ServerPicture(pixmap, false);
}

ServerPicture ServerPicture::fromImage(const QImage& image) {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    const std::optional<PixelLayout> layout = root != 0 ? rootLayout(c) : std::nullopt;
    if (!layout || image.isNull() || image.width() > 0xFFFF || image.height() > 0xFFFF)
        return {};
    const QImage converted = image.format() == layout->format ? image : image.convertToFormat(layout->format);

    const std::uint8_t depth = firstScreen(c)->root_depth;
    const xcb_pixmap_t pixmap = xcb_generate_id(c);
    const auto created = xcb_create_pixmap_checked(
        c, depth, pixmap, root, static_cast<uint16_t>(image.width()), static_cast<uint16_t>(image.height()));
    ServerPicture picture(pixmap, true);
    const xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, pixmap, 0, nullptr);
    const bool written = putImage(c, pixmap, gc, converted, *layout, depth);
    xcb_free_gc(c, gc);
    // The round trip also tells that the server is done with the shared segment, which the next
    // read or write may fill again.
    const Reply<xcb_generic_error_t> refused(xcb_request_check(c, created));
    if (refused) {
        picture.m_pixmap = 0;
        return {};
    }
    return written ? std::move(picture) : ServerPicture();
}

bool ServerPicture::setAsBackground(WindowId window) const {
    xcb_connection_t* c = XConnection::get();
    if (c == nullptr || m_pixmap == 0 || window == 0)
        return false;
    const uint32_t background = m_pixmap;
    const Reply<xcb_generic_error_t> refused(xcb_request_check(
        c, xcb_change_window_attributes_checked(c, window, XCB_CW_BACK_PIXMAP, &background)));
    return !refused;
}

void fillRects(WindowId window, const QList<QRect>& rects) {
    xcb_connection_t* c = XConnection::get();
    if (c == nullptr || window == 0 || rects.isEmpty())
        return;
    std::vector<xcb_rectangle_t> boxes;
    boxes.reserve(static_cast<size_t>(rects.size()));
    for (const QRect& r : rects)
        boxes.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                         static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const uint32_t black = firstScreen(c)->black_pixel;
    xcb_create_gc(c, gc, window, XCB_GC_FOREGROUND, &black);
    xcb_poly_fill_rectangle(c, window, gc, static_cast<uint32_t>(boxes.size()), boxes.data());
    xcb_free_gc(c, gc);
    xcb_flush(c);
}

void clearRects(WindowId window, const QList<QRect>& rects) {
    xcb_connection_t* c = XConnection::get();
    if (c == nullptr || window == 0)
        return;
    for (const QRect& r : rects)
        xcb_clear_area(c, 0, window, static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                       static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()));
    xcb_flush(c);
}

} // namespace ScreenGrab
