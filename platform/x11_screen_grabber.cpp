#include "io/large_buffer.h"
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"
#include "platform/x_connection.h"

#include <QScopeGuard>

#include <xcb/render.h>
#include <xcb/shm.h>

#include <malloc.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace glanzer {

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

// Only TrueColor displays are read: 24 or 32 bits in 32-bit pixels, or 16 bits as 5-6-5. Colour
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

// Pixels and the function that frees them.
using PixelBuffer = std::unique_ptr<uchar, void (*)(uchar*)>;

void freeHeap(uchar* p) {
    std::free(p);
}

PixelBuffer heapBuffer(qsizetype bytes) {
    return PixelBuffer(static_cast<uchar*>(std::calloc(static_cast<size_t>(bytes), 1)), &freeHeap);
}

// The memory of the last screen picture let go, kept for the next grab: fresh pages must be
// cleared by the system before first use, which costs a screen grab in a loop (or a capture
// repeated by the held key combination) more than the copy itself. One block at most is kept;
// pictures may be let go on any thread.
std::atomic<uchar*> spareScreen{nullptr};

void keepAsSpare(uchar* p) {
    std::free(spareScreen.exchange(p));
}

// Memory a whole copy of the screen is about to fill: the spare block when it is large enough and
// not more than twice too large, otherwise fresh memory in huge pages, since faulting megabytes
// in one small page at a time costs more than the copy itself on a virtual machine.
PixelBuffer screenBuffer(qsizetype bytes) {
    const auto wanted = static_cast<size_t>(bytes);
    if (uchar* spare = spareScreen.exchange(nullptr)) {
        const size_t room = malloc_usable_size(spare);
        if (room >= wanted && room / 2 <= wanted)
            return PixelBuffer(spare, &keepAsSpare);
        std::free(spare);
    }
    return PixelBuffer(LargeBuffer::allocate(wanted).release(), &keepAsSpare);
}

// A block of screen pixels in a layout QImage reads directly.
struct Bitmap {
    PixelBuffer pixels{nullptr, nullptr};
    QSize size;
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
};

// The pixels wrapped into a picture that owns them, without copying them. Only TrueColor
// displays are read, so a picture never carries a palette.
QImage pictureOf(Bitmap bitmap) {
    if (!bitmap.pixels || bitmap.size.isEmpty())
        return {};
    // The picture frees the pixels with the function that suits their memory.
    auto* owned = new PixelBuffer(std::move(bitmap.pixels));
    return QImage(
        owned->get(), bitmap.size.width(), bitmap.size.height(), bitmap.bytesPerLine, bitmap.format,
        [](void* info) { delete static_cast<PixelBuffer*>(info); }, owned);
}

xcb_window_t windowOf(WId window) {
    return static_cast<xcb_window_t>(window);
}

// A shared memory segment both we and the server have attached, kept from one grab to the
// next: attaching a fresh one costs the server far more than the grab itself (it faults in
// every page again). It is marked for removal as soon as the server holds it, so the system
// frees it when we exit, whatever way we exit; the server lets go when our connection closes.
class SharedSegment {
public:
    explicit SharedSegment(xcb_connection_t* c)
        : m_connection(c) {}
    SharedSegment(const SharedSegment&) = delete;
    SharedSegment& operator=(const SharedSegment&) = delete;
    // The server side is only told while the connection is known to be open.
    ~SharedSegment() { release(XConnection::get() == m_connection); }

    // A segment of at least `bytes`, attached by the server; null when none can be made.
    uchar* reserve(size_t bytes) {
        if (m_address != nullptr && m_bytes >= bytes)
            return m_address;
        release(true);
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0)
            return nullptr;
        void* address = shmat(id, nullptr, 0);
        const xcb_shm_seg_t segment = xcb_generate_id(m_connection);
        // A remote server cannot attach our segment: the caller then reads without it.
        const Reply<xcb_generic_error_t> error(
            address == reinterpret_cast<void*>(-1)
                ? nullptr
                : xcb_request_check(m_connection, xcb_shm_attach_checked(m_connection, segment,
                                                                         static_cast<uint32_t>(id), 0)));
        shmctl(id, IPC_RMID, nullptr);
        if (address == reinterpret_cast<void*>(-1))
            return nullptr;
        if (error) {
            shmdt(address);
            return nullptr;
        }
        m_address = static_cast<uchar*>(address);
        m_bytes = bytes;
        m_segment = segment;
        return m_address;
    }

    xcb_shm_seg_t segment() const { return m_segment; }

private:
    void release(bool detachServer) {
        if (m_address == nullptr)
            return;
        if (detachServer)
            xcb_shm_detach(m_connection, m_segment);
        shmdt(m_address);
        m_address = nullptr;
        m_bytes = 0;
    }

    xcb_connection_t* m_connection;
    uchar* m_address = nullptr;
    size_t m_bytes = 0;
    xcb_shm_seg_t m_segment = 0;
};

// The picture format RENDER uses for windows of the root's visual; none without RENDER.
std::optional<xcb_render_pictformat_t> rootPictureFormat(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* render = xcb_get_extension_data(c, &xcb_render_id);
    if (render == nullptr || render->present == 0)
        return std::nullopt;
    const Reply<xcb_render_query_version_reply_t> version =
        replyOf(&xcb_render_query_version_reply, c,
                xcb_render_query_version(c, XCB_RENDER_MAJOR_VERSION, XCB_RENDER_MINOR_VERSION));
    const Reply<xcb_render_query_pict_formats_reply_t> formats =
        replyOf(&xcb_render_query_pict_formats_reply, c, xcb_render_query_pict_formats(c));
    if (!version || !formats)
        return std::nullopt;
    const xcb_visualid_t visual = firstScreen(c)->root_visual;
    for (auto screens = xcb_render_query_pict_formats_screens_iterator(formats.get()); screens.rem > 0;
         xcb_render_pictscreen_next(&screens))
        for (auto depths = xcb_render_pictscreen_depths_iterator(screens.data); depths.rem > 0;
             xcb_render_pictdepth_next(&depths))
            for (auto v = xcb_render_pictdepth_visuals_iterator(depths.data); v.rem > 0;
                 xcb_render_pictvisual_next(&v))
                if (v.data->visual == visual)
                    return v.data->format;
    return std::nullopt;
}

// A pixmap shown as a window's background: the server paints it itself whenever the window
// needs it, so no pixels travel to the server at that moment. The background is a copy the
// server dims itself (RENDER); the bright picture is copied onto the window where asked.
class X11ShownPicture final : public ShownPicture {
public:
    // `owned`: the pixmaps are freed with the object; otherwise the grabber that made them keeps
    // them, `dimmed` among them (of the same size, ready for the dimmed copy). Owned, the
    // dimmed copy is made here.
    // `read` reads the picture back from its pixmap; without it, the picture cannot be read back.
    // `copy`, when given, fills the pixmap from the screen, which has not been copied yet: a
    // window mapped with no background goes on showing the screen it covers (no compositing
    // manager draws it), so the copy is left until its first paint, where the copy is what the
    // window shows and that paint only dims it.
    X11ShownPicture(xcb_connection_t* c, xcb_pixmap_t pixmap, QSize size, bool owned, xcb_pixmap_t dimmed = 0,
                    std::function<QImage()> read = {}, std::function<void()> copy = {})
        : m_connection(c)
        , m_pixmap(pixmap)
        , m_size(size)
        , m_owned(owned)
        , m_keptDimmed(dimmed)
        , m_read(std::move(read))
        , m_copy(std::move(copy)) {}
    X11ShownPicture(const X11ShownPicture&) = delete;
    X11ShownPicture& operator=(const X11ShownPicture&) = delete;

    ~X11ShownPicture() override {
        // Without the connection (the application is ending) the server frees it with the connection.
        if (!connected())
            return;
        // A window still showing one keeps it until the window goes.
        if (m_owned)
            xcb_free_pixmap(m_connection, m_pixmap);
        if (m_owned && m_dimmed != 0)
            xcb_free_pixmap(m_connection, m_dimmed);
        if (m_gc != 0)
            xcb_free_gc(m_connection, m_gc);
        xcb_flush(m_connection);
    }

    bool setAsBackground(WId window) override {
        if (!connected() || m_size.isEmpty())
            return false;
        // The window keeps the background it was made with, none, until its first paint.
        if (m_copy && m_keptDimmed != 0 && rootPictureFormat(m_connection)) {
            makeGc(windowOf(window));
            m_background = Background::AfterFirstPaint;
            return true;
        }
        return makeBackground(windowOf(window));
    }

    bool dimInPlace(WId window, const QList<QRect>& rects) override {
        if (!connected() || m_background != Background::AfterFirstPaint)
            return false;
        // What the window shows now is the frozen screen: the copy is taken of it, through the
        // window, before the window is dimmed.
        copyIfDue();
        const std::optional<xcb_render_pictformat_t> format = rootPictureFormat(m_connection);
        if (!format)
            return false;
        m_background = Background::DimmedInPlace;
        const xcb_render_picture_t picture = xcb_generate_id(m_connection);
        xcb_render_create_picture(m_connection, picture, windowOf(window), *format, 0, nullptr);
        const std::vector<xcb_rectangle_t> boxes = boxesOf(rects);
        xcb_render_fill_rectangles(m_connection, XCB_RENDER_PICT_OP_OVER, picture, halfBlack,
                                   static_cast<uint32_t>(boxes.size()), boxes.data());
        xcb_render_free_picture(m_connection, picture);
        xcb_flush(m_connection);
        return true;
    }

    void completeBackground(WId window) override {
        if (!connected() || m_background == Background::Set)
            return;
        // Asked once: should the server refuse, the window stays as the first paint left it.
        m_background = Background::Set;
        if (!makeBackground(windowOf(window)))
            return;
        // Painted again from the background, with exposure events for what lies on it: any part
        // that lost its pixels before the background came is whole again.
        xcb_clear_area(m_connection, 1, windowOf(window), 0, 0, 0, 0);
        xcb_flush(m_connection);
    }

    void showBright(WId window, const QList<QRect>& rects) override {
        if (!connected() || m_gc == 0)
            return;
        copyIfDue();
        for (const QRect& r : rects)
            xcb_copy_area(m_connection, m_pixmap, windowOf(window), m_gc, static_cast<int16_t>(r.x()),
                          static_cast<int16_t>(r.y()), static_cast<int16_t>(r.x()),
                          static_cast<int16_t>(r.y()), static_cast<uint16_t>(r.width()),
                          static_cast<uint16_t>(r.height()));
        xcb_flush(m_connection);
    }

    void fillRects(WId window, const QList<QRect>& rects, QRgb colour) override {
        if (!connected() || m_gc == 0 || rects.isEmpty())
            return;
        const std::vector<xcb_rectangle_t> boxes = boxesOf(rects);
        const uint32_t pixel = pixelOf(colour);
        xcb_change_gc(m_connection, m_gc, XCB_GC_FOREGROUND, &pixel);
        xcb_poly_fill_rectangle(m_connection, windowOf(window), m_gc, static_cast<uint32_t>(boxes.size()),
                                boxes.data());
        xcb_flush(m_connection);
    }

    void drawImage(WId window, QPoint at, const QImage& image) override {
        const std::uint8_t depth = firstScreen(m_connection)->root_depth;
        if (!connected() || m_gc == 0 || image.isNull() || (depth != 24 && depth != 32))
            return;
        const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
        // A small picture: one plain request, well under the server's request limit.
        xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, windowOf(window), m_gc,
                      static_cast<uint16_t>(pixels.width()), static_cast<uint16_t>(pixels.height()),
                      static_cast<int16_t>(at.x()), static_cast<int16_t>(at.y()), 0, depth,
                      static_cast<uint32_t>(pixels.sizeInBytes()), pixels.constBits());
        xcb_flush(m_connection);
    }

    void clearRects(WId window, const QList<QRect>& rects) override {
        if (!connected())
            return;
        completeBackground(window);
        const xcb_window_t target = windowOf(window);
        for (const QRect& r : rects)
            xcb_clear_area(m_connection, 0, target, static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                           static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height()));
        xcb_flush(m_connection);
    }

    QSize size() const override { return m_size; }

    QImage read() override {
        if (!connected() || !m_read)
            return {};
        copyIfDue();
        return m_read();
    }

private:
    // Where the window's background stands: made (or never asked for), or left until after the
    // first paint, which dims the window in place.
    enum class Background { Set, AfterFirstPaint, DimmedInPlace };

    static constexpr xcb_render_color_t halfBlack{0, 0, 0, 0x8000};

    static std::vector<xcb_rectangle_t> boxesOf(const QList<QRect>& rects) {
        std::vector<xcb_rectangle_t> boxes;
        boxes.reserve(static_cast<size_t>(rects.size()));
        for (const QRect& r : rects)
            boxes.push_back({static_cast<int16_t>(r.x()), static_cast<int16_t>(r.y()),
                             static_cast<uint16_t>(r.width()), static_cast<uint16_t>(r.height())});
        return boxes;
    }

    bool connected() const { return XConnection::get() == m_connection; }

    void copyIfDue() {
        if (!m_copy)
            return;
        m_copy();
        m_copy = {};
    }

    bool makeBackground(xcb_window_t window) {
        copyIfDue();
        if (m_dimmed == 0 && !makeDimmed(window))
            return false;
        const uint32_t background = m_dimmed;
        const Reply<xcb_generic_error_t> refused(xcb_request_check(
            m_connection,
            xcb_change_window_attributes_checked(m_connection, window, XCB_CW_BACK_PIXMAP, &background)));
        return !refused;
    }

    void makeGc(xcb_window_t window) {
        if (m_gc != 0)
            return;
        m_gc = xcb_generate_id(m_connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_connection, m_gc, window, XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }

    // The dimmed copy: the picture copied, then half-transparent black laid over it by the server.
    bool makeDimmed(xcb_window_t window) {
        const std::optional<xcb_render_pictformat_t> format = rootPictureFormat(m_connection);
        if (!format)
            return false;
        const std::uint8_t depth = firstScreen(m_connection)->root_depth;
        const auto width = static_cast<uint16_t>(m_size.width());
        const auto height = static_cast<uint16_t>(m_size.height());
        // A pixmap the grabber keeps has every page in place already; a fresh one of a 4K screen
        // can cost the server far more than the dimming itself.
        const xcb_pixmap_t dimmed = m_keptDimmed != 0 ? m_keptDimmed : xcb_generate_id(m_connection);
        const auto created =
            m_keptDimmed != 0 ? xcb_no_operation_checked(m_connection)
                              : xcb_create_pixmap_checked(m_connection, depth, dimmed, window, width, height);
        makeGc(window);
        xcb_copy_area(m_connection, m_pixmap, dimmed, m_gc, 0, 0, 0, 0, width, height);
        const xcb_render_picture_t picture = xcb_generate_id(m_connection);
        xcb_render_create_picture(m_connection, picture, dimmed, *format, 0, nullptr);
        const xcb_rectangle_t whole{0, 0, width, height};
        xcb_render_fill_rectangles(m_connection, XCB_RENDER_PICT_OP_OVER, picture, halfBlack, 1, &whole);
        xcb_render_free_picture(m_connection, picture);
        if (const Reply<xcb_generic_error_t> refused(xcb_request_check(m_connection, created)); refused) {
            xcb_free_gc(m_connection, m_gc);
            m_gc = 0;
            return false;
        }
        m_dimmed = dimmed;
        return true;
    }

    // The pixel value of `colour` on a TrueColor display of 24 bits, or of 16 bits as 5-6-5.
    uint32_t pixelOf(QRgb colour) const {
        if (firstScreen(m_connection)->root_depth == 16)
            return (uint32_t(qRed(colour)) >> 3 << 11) | (uint32_t(qGreen(colour)) >> 2 << 5) |
                   (uint32_t(qBlue(colour)) >> 3);
        return colour & 0xffffffU;
    }

    xcb_connection_t* m_connection;
    xcb_pixmap_t m_pixmap;
    QSize m_size;
    bool m_owned;
    xcb_pixmap_t m_keptDimmed;
    std::function<QImage()> m_read;
    std::function<void()> m_copy;
    Background m_background = Background::Set;
    xcb_pixmap_t m_dimmed = 0;
    xcb_gcontext_t m_gc = 0;
};

// The screen read through xcb: MIT-SHM GetImage of the root window into a segment kept from one
// grab to the next, plain GetImage when the server has no MIT-SHM. Every call is synchronous.
class X11ScreenGrabber final : public InstantScreenGrabber {
public:
    // `once`: the process grabs once, through a small segment (see grabShared).
    X11ScreenGrabber(xcb_connection_t* c, xcb_window_t root, bool once)
        : m_connection(c)
        , m_root(root)
        , m_once(once)
        , m_layout(rootLayout(c))
        , m_shared(c) {
        const xcb_query_extension_reply_t* shm = xcb_get_extension_data(c, &xcb_shm_id);
        m_hasSharedMemory = shm != nullptr && shm->present != 0;
    }
    X11ScreenGrabber(const X11ScreenGrabber&) = delete;
    X11ScreenGrabber& operator=(const X11ScreenGrabber&) = delete;

    ~X11ScreenGrabber() override {
        // A window still showing the copy keeps it: the server frees a background pixmap only
        // once no window uses it.
        if (m_rootCopy != 0 && XConnection::get() == m_connection) {
            xcb_free_pixmap(m_connection, m_rootCopy);
            if (m_dimmedCopy != 0)
                xcb_free_pixmap(m_connection, m_dimmedCopy);
            xcb_flush(m_connection);
        }
    }

    QImage grabScreen() override { return pictureOf(grabRoot()); }

    QImage grabActiveWindow() override {
        const QRect outer = windowRect(activeWindow());
        if (outer.isNull())
            return {};
        // Most windows fit the screen's size at start-up and need no look at the root's present
        // size, which costs a round trip.
        const xcb_screen_t* screen = firstScreen(m_connection);
        if (outer.width() <= screen->width_in_pixels && outer.height() <= screen->height_in_pixels)
            return pictureOf(grabRootArea(outer));
        return pictureOf(grabRootArea(windowGrabArea(outer, rootRect())));
    }

    void prepareFreeze() override {
        // Once readied, the memory stays so; a held key combination asks again every millisecond.
        if (m_rootCopy != 0)
            return;
        const QSize size = rootRect().size();
        if (size.isEmpty())
            return;
        // A copy touches every page of the pixmaps, as the server's first use of them must.
        if (const xcb_pixmap_t pixmap = rootCopyPixmap(size); pixmap != 0) {
            copyRoot(pixmap, size);
            if (m_dimmedCopy != 0)
                copyRoot(m_dimmedCopy, size);
            xcb_flush(m_connection);
        }
    }

    FrozenScreen freezeScreen() override {
        const QRect area = m_layout ? rootRect() : QRect();
        const xcb_pixmap_t pixmap = area.isEmpty() ? 0 : rootCopyPixmap(area.size());
        if (pixmap != 0) {
            // Without a compositing manager, the overlay's window shows the screen as it was until
            // its first paint, and the copy waits until then.
            std::function<void()> copy = [this, pixmap, size = area.size()] { copyRoot(pixmap, size); };
            if (compositing()) {
                copy();
                copy = {};
            }
            // Read back from the copy, not from the screen, which may have changed in between; and
            // only once the copy shows, since it costs more than showing it. The copy stays until
            // the next freeze, which no overlay outlives.
            return {QImage(), std::make_unique<X11ShownPicture>(
                                  m_connection, pixmap, area.size(), false, m_dimmedCopy,
                                  [this, pixmap, area] {
                                      std::optional<Bitmap> read = grabArea(pixmap, area);
                                      return read ? pictureOf(std::move(*read)) : QImage();
                                  },
                                  std::move(copy))};
        }
        QImage picture = grabScreen();
        std::unique_ptr<ShownPicture> shown = show(picture);
        return {std::move(picture), std::move(shown)};
    }

    std::unique_ptr<ShownPicture> show(const QImage& picture) override {
        if (!m_layout || picture.isNull() || picture.width() > 0xFFFF || picture.height() > 0xFFFF)
            return nullptr;
        const QImage converted =
            picture.format() == m_layout->format ? picture : picture.convertToFormat(m_layout->format);

        const std::uint8_t depth = firstScreen(m_connection)->root_depth;
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        const auto created = xcb_create_pixmap_checked(m_connection, depth, pixmap, m_root,
                                                       static_cast<uint16_t>(picture.width()),
                                                       static_cast<uint16_t>(picture.height()));
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        xcb_create_gc(m_connection, gc, pixmap, 0, nullptr);
        const bool written = putImage(pixmap, gc, converted, depth);
        xcb_free_gc(m_connection, gc);
        // The round trip also tells that the server is done with the shared segment, which the next
        // read or write may fill again.
        const Reply<xcb_generic_error_t> refused(xcb_request_check(m_connection, created));
        if (refused)
            return nullptr;
        auto shown = std::make_unique<X11ShownPicture>(m_connection, pixmap, picture.size(), true);
        return written ? std::move(shown) : nullptr;
    }

private:
    // Reads `area` of a window or pixmap into the kept shared segment, then copies it into memory
    // the picture owns.
    std::optional<Bitmap> grabShared(xcb_drawable_t drawable, const QRect& area) {
        if (!m_hasSharedMemory)
            return std::nullopt;
        const qsizetype bpl = m_layout->bytesPerLine(area.width());
        // A process that grabs once has a fresh segment, and each fresh page costs a fault on both
        // sides, which on a virtual machine costs more than the whole copy: it reads through a
        // small segment, a strip of rows at a time, holding the server meanwhile so that the strips
        // make one frame.
        constexpr qsizetype onceStripBytes = qsizetype(1) << 20;
        const int stripRows =
            m_once ? int(std::clamp<qsizetype>(onceStripBytes / bpl, 1, area.height())) : area.height();
        const uchar* address = m_shared.reserve(static_cast<size_t>(bpl * stripRows));
        if (address == nullptr)
            return std::nullopt;
        PixelBuffer pixels = screenBuffer(bpl * area.height());
        if (!pixels)
            return std::nullopt;
        const bool severalStrips = stripRows < area.height();
        if (severalStrips)
            xcb_grab_server(m_connection);
        const auto ungrab = qScopeGuard([this, severalStrips] {
            if (severalStrips) {
                xcb_ungrab_server(m_connection);
                xcb_flush(m_connection);
            }
        });
        for (int top = 0; top < area.height(); top += stripRows) {
            const int rows = std::min(stripRows, area.height() - top);
            const auto cookie = xcb_shm_get_image(
                m_connection, drawable, static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y() + top),
                static_cast<uint16_t>(area.width()), static_cast<uint16_t>(rows), ~0U,
                XCB_IMAGE_FORMAT_Z_PIXMAP, m_shared.segment(), 0);
            if (!replyOf(&xcb_shm_get_image_reply, m_connection, cookie))
                return std::nullopt;
            std::memcpy(pixels.get() + top * bpl, address, static_cast<size_t>(rows * bpl));
        }
        return Bitmap{std::move(pixels), area.size(), bpl, m_layout->format};
    }

    std::optional<Bitmap> grabPlain(xcb_drawable_t drawable, const QRect& area) {
        const auto cookie =
            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, drawable, static_cast<int16_t>(area.x()),
                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                          static_cast<uint16_t>(area.height()), ~0U);
        const Reply<xcb_get_image_reply_t> reply = replyOf(&xcb_get_image_reply, m_connection, cookie);
        const qsizetype bpl = m_layout->bytesPerLine(area.width());
        const qsizetype bytes = bpl * area.height();
        if (!reply || xcb_get_image_data_length(reply.get()) < bytes)
            return std::nullopt;
        PixelBuffer pixels = heapBuffer(bytes);
        if (!pixels)
            return std::nullopt;
        std::memcpy(pixels.get(), xcb_get_image_data(reply.get()), static_cast<size_t>(bytes));
        return Bitmap{std::move(pixels), area.size(), bpl, m_layout->format};
    }

    // Pixels of an area that lies wholly on the drawable; none when the server refuses it.
    std::optional<Bitmap> grabArea(xcb_drawable_t drawable, const QRect& area) {
        std::optional<Bitmap> bitmap = grabShared(drawable, area);
        return bitmap ? std::move(bitmap) : grabPlain(drawable, area);
    }

    // The pixels of `area` (root coordinates) as the screen shows them now, windows on top
    // included. Parts outside the screen come back black. No pixels when `area` is empty or the
    // display cannot be read.
    Bitmap grabRootArea(const QRect& area) {
        if (!m_layout || area.isEmpty())
            return {};
        // Most areas lie on the screen and are read at once. The server refuses an area that
        // crosses the screen's edge; only then is the screen's size read, to clip the area.
        if (std::optional<Bitmap> whole = grabArea(m_root, area))
            return std::move(*whole);
        const QRect visible = area & rootRect();
        std::optional<Bitmap> shown;
        if (!visible.isEmpty() && visible != area)
            shown = grabArea(m_root, visible);

        // Partly or wholly off the screen: what lies outside stays black.
        const qsizetype bpl = m_layout->bytesPerLine(area.width());
        Bitmap whole{heapBuffer(bpl * area.height()), area.size(), bpl, m_layout->format};
        if (!whole.pixels)
            return {};
        if (shown) {
            const int bytesPerPixel = m_layout->bytesPerPixel;
            const QPoint offset = visible.topLeft() - area.topLeft();
            const auto rowBytes = static_cast<size_t>(visible.width()) * static_cast<size_t>(bytesPerPixel);
            for (int y = 0; y < visible.height(); ++y)
                std::memcpy(whole.pixels.get() + (offset.y() + y) * bpl + offset.x() * bytesPerPixel,
                            shown->pixels.get() + y * shown->bytesPerLine, rowBytes);
        }
        return whole;
    }

    // The whole root window, every monitor, at its current size.
    Bitmap grabRoot() {
        if (!m_layout)
            return {};
        // Each round trip to the server can cost more than the grab itself on a busy machine, so
        // the screen's size and its pixels are asked for together, expecting the size the screen
        // had last time. When it has changed since (RandR), the grab is made again at the new size.
        if (m_expectedRootSize.isEmpty()) {
            const xcb_screen_t* screen = firstScreen(m_connection);
            m_expectedRootSize = QSize(screen->width_in_pixels, screen->height_in_pixels);
        }
        const auto geometryCookie = xcb_get_geometry(m_connection, m_root);
        std::optional<Bitmap> bitmap = grabArea(m_root, QRect(QPoint(0, 0), m_expectedRootSize));
        const Reply<xcb_get_geometry_reply_t> geometry =
            replyOf(&xcb_get_geometry_reply, m_connection, geometryCookie);
        if (!geometry)
            return {};
        const QSize size(geometry->width, geometry->height);
        if (bitmap && size == m_expectedRootSize)
            return std::move(*bitmap);
        m_expectedRootSize = size;
        return grabRootArea(QRect(QPoint(0, 0), size));
    }

    // Writes `image` (already in the server's layout) into `pixmap`, through the kept shared
    // segment where there is one, else in requests as large as the server takes.
    bool putImage(xcb_pixmap_t pixmap, xcb_gcontext_t gc, const QImage& image, std::uint8_t depth) {
        const int width = image.width();
        const int height = image.height();
        const qsizetype bpl = m_layout->bytesPerLine(width);
        const auto rowBytes = static_cast<size_t>(width) * static_cast<size_t>(m_layout->bytesPerPixel);
        const auto copyRows = [&](uchar* to, int first, int count) {
            for (int y = 0; y < count; ++y)
                std::memcpy(to + y * bpl, image.constScanLine(first + y), rowBytes);
        };
        if (m_hasSharedMemory) {
            if (uchar* address = m_shared.reserve(static_cast<size_t>(bpl * height))) {
                copyRows(address, 0, height);
                xcb_shm_put_image(m_connection, pixmap, gc, static_cast<uint16_t>(width),
                                  static_cast<uint16_t>(height), 0, 0, static_cast<uint16_t>(width),
                                  static_cast<uint16_t>(height), 0, 0, depth, XCB_IMAGE_FORMAT_Z_PIXMAP, 0,
                                  m_shared.segment(), 0);
                return true;
            }
        }
        const qsizetype requestBytes = qsizetype(xcb_get_maximum_request_length(m_connection)) * 4 - 1024;
        const int rowsPerRequest = int(std::min<qsizetype>(height, requestBytes / bpl));
        if (rowsPerRequest <= 0)
            return false;
        std::vector<uchar> rows(static_cast<size_t>(bpl * rowsPerRequest));
        for (int first = 0; first < height; first += rowsPerRequest) {
            const int count = std::min(rowsPerRequest, height - first);
            copyRows(rows.data(), first, count);
            xcb_put_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width),
                          static_cast<uint16_t>(count), 0, static_cast<int16_t>(first), 0, depth,
                          static_cast<uint32_t>(bpl * count), rows.data());
        }
        return true;
    }

    QRect rootRect() {
        // Read each time: the root grows and shrinks with RandR.
        const Reply<xcb_get_geometry_reply_t> geometry =
            replyOf(&xcb_get_geometry_reply, m_connection, xcb_get_geometry(m_connection, m_root));
        return geometry ? QRect(0, 0, geometry->width, geometry->height) : QRect();
    }

    // Whether a compositing manager runs: it draws each window from a picture of its own, where a
    // window with no background shows nothing of the screen it covers.
    bool compositing() {
        const xcb_atom_t selection = atom("_NET_WM_CM_S0");
        if (selection == XCB_ATOM_NONE)
            return false;
        const Reply<xcb_get_selection_owner_reply_t> owner = replyOf(
            &xcb_get_selection_owner_reply, m_connection, xcb_get_selection_owner(m_connection, selection));
        return !owner || owner->owner != XCB_WINDOW_NONE;
    }

    xcb_atom_t atom(const char* name) {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection, xcb_intern_atom(m_connection, 1, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    }

    // The window the window manager calls active; nullopt when there is no such property (no
    // window manager), 0 when it names no window.
    std::optional<xcb_window_t> netActiveWindow() {
        const xcb_atom_t active = atom("_NET_ACTIVE_WINDOW");
        if (active == XCB_ATOM_NONE)
            return std::nullopt;
        const Reply<xcb_get_property_reply_t> reply =
            replyOf(&xcb_get_property_reply, m_connection,
                    xcb_get_property(m_connection, 0, m_root, active, XCB_ATOM_WINDOW, 0, 1));
        if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32)
            return std::nullopt;
        if (xcb_get_property_value_length(reply.get()) < 4)
            return xcb_window_t{0};
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    }

    xcb_window_t focusWindow() {
        const Reply<xcb_get_input_focus_reply_t> reply =
            replyOf(&xcb_get_input_focus_reply, m_connection, xcb_get_input_focus(m_connection));
        if (!reply || reply->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
            return 0;
        return reply->focus;
    }

    // The ancestor of `window` that is a child of the root: the window manager's frame, or the
    // window itself when nothing reparented it. 0 when the window is gone.
    xcb_window_t topLevel(xcb_window_t window) {
        while (window != 0 && window != m_root) {
            const Reply<xcb_query_tree_reply_t> tree =
                replyOf(&xcb_query_tree_reply, m_connection, xcb_query_tree(m_connection, window));
            if (!tree)
                return 0;
            if (tree->parent == m_root)
                return window;
            window = tree->parent;
        }
        return 0;
    }

    // The window holding the foreground, widened to the window manager's frame around it so the
    // title bar is part of it. Without a window manager, the window holding the input focus.
    // 0 when no window is active.
    xcb_window_t activeWindow() {
        const std::optional<xcb_window_t> active = netActiveWindow();
        return topLevel(active ? *active : focusWindow());
    }

    // A window's outer rectangle (border included) in root coordinates; empty when it cannot be
    // read, for instance because the window has just closed.
    QRect windowRect(xcb_window_t window) {
        if (window == 0)
            return {};
        const auto geometryCookie = xcb_get_geometry(m_connection, window);
        const auto originCookie = xcb_translate_coordinates(m_connection, window, m_root, 0, 0);
        const Reply<xcb_get_geometry_reply_t> geometry =
            replyOf(&xcb_get_geometry_reply, m_connection, geometryCookie);
        const Reply<xcb_translate_coordinates_reply_t> origin =
            replyOf(&xcb_translate_coordinates_reply, m_connection, originCookie);
        if (!geometry || !origin)
            return {};
        // The origin is inside the border; the outer rectangle starts a border's width before it.
        const int border = geometry->border_width;
        return {origin->dst_x - border, origin->dst_y - border, geometry->width + 2 * border,
                geometry->height + 2 * border};
    }

    // A pixmap of `size` for the root's copies: the kept one, or a new one when the screen's size
    // changed; 0 when the server refuses it. Kept because a fresh block of that size costs the
    // server far more than the copy itself.
    xcb_pixmap_t rootCopyPixmap(QSize size) {
        if (m_rootCopy != 0 && m_rootCopySize == size)
            return m_rootCopy;
        if (m_rootCopy != 0)
            xcb_free_pixmap(m_connection, m_rootCopy);
        if (m_dimmedCopy != 0)
            xcb_free_pixmap(m_connection, m_dimmedCopy);
        m_rootCopy = 0;
        m_dimmedCopy = 0;
        const xcb_pixmap_t pixmap = xcb_generate_id(m_connection);
        const Reply<xcb_generic_error_t> refused(xcb_request_check(
            m_connection, xcb_create_pixmap_checked(m_connection, firstScreen(m_connection)->root_depth,
                                                    pixmap, m_root, static_cast<uint16_t>(size.width()),
                                                    static_cast<uint16_t>(size.height()))));
        if (refused)
            return 0;
        m_rootCopy = pixmap;
        m_rootCopySize = size;
        // Its dimmed twin, for the overlay's background; none when the server cannot hold it.
        const xcb_pixmap_t dimmed = xcb_generate_id(m_connection);
        const Reply<xcb_generic_error_t> dimmedRefused(xcb_request_check(
            m_connection, xcb_create_pixmap_checked(m_connection, firstScreen(m_connection)->root_depth,
                                                    dimmed, m_root, static_cast<uint16_t>(size.width()),
                                                    static_cast<uint16_t>(size.height()))));
        m_dimmedCopy = dimmedRefused ? 0 : dimmed;
        return pixmap;
    }

    void copyRoot(xcb_pixmap_t pixmap, QSize size) {
        const xcb_gcontext_t gc = xcb_generate_id(m_connection);
        const uint32_t includeWindows = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
        xcb_create_gc(m_connection, gc, pixmap, XCB_GC_SUBWINDOW_MODE, &includeWindows);
        xcb_copy_area(m_connection, m_root, pixmap, gc, 0, 0, 0, 0, static_cast<uint16_t>(size.width()),
                      static_cast<uint16_t>(size.height()));
        xcb_free_gc(m_connection, gc);
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    bool m_once;
    std::optional<PixelLayout> m_layout; // none: a display whose pixels are not read
    bool m_hasSharedMemory = false;
    SharedSegment m_shared;
    // The last freeze's copy of the root; each freeze overwrites it.
    xcb_pixmap_t m_rootCopy = 0;
    // The dimmed copy of the same, made by the overlay's picture; 0 when there is none.
    xcb_pixmap_t m_dimmedCopy = 0;
    QSize m_rootCopySize;
    QSize m_expectedRootSize;
};

} // namespace

namespace {

std::unique_ptr<InstantScreenGrabber> makeX11Grabber(bool once) {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    if (root == 0)
        return nullptr;
    return std::make_unique<X11ScreenGrabber>(c, root, once);
}

} // namespace

std::unique_ptr<InstantScreenGrabber> makeX11ScreenGrabber() {
    return makeX11Grabber(false);
}

std::unique_ptr<InstantScreenGrabber> makeX11ScreenGrabberForOneGrab() {
    return makeX11Grabber(true);
}

} // namespace glanzer
