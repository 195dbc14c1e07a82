#include "platform/pixel_layer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QWindow>
#include <qpa/qplatformnativeinterface.h>

#include <viewporter-client-protocol.h>
#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace glanzer {

namespace {

// What a layer needs of the compositor, bound once on the toolkit's connection but in a queue of
// our own, so that the toolkit never sees these objects' events nor we its.
struct Globals {
    wl_display* display = nullptr;
    wl_event_queue* queue = nullptr;
    wl_compositor* compositor = nullptr;
    wl_subcompositor* subcompositor = nullptr;
    wp_viewporter* viewporter = nullptr;
    wl_shm* shm = nullptr;

    bool complete() const { return compositor && subcompositor && viewporter && shm; }
};

void announced(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    auto& globals = *static_cast<Globals*>(data);
    const auto bind = [&](const wl_interface& wanted, uint32_t at) {
        return wl_registry_bind(registry, name, &wanted, std::min(version, at));
    };
    // The compositor at version 4 at least: damage is given in buffer pixels.
    if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= 4)
        globals.compositor = static_cast<wl_compositor*>(bind(wl_compositor_interface, 4));
    else if (std::strcmp(interface, wl_subcompositor_interface.name) == 0)
        globals.subcompositor = static_cast<wl_subcompositor*>(bind(wl_subcompositor_interface, 1));
    else if (std::strcmp(interface, wp_viewporter_interface.name) == 0)
        globals.viewporter = static_cast<wp_viewporter*>(bind(wp_viewporter_interface, 1));
    else if (std::strcmp(interface, wl_shm_interface.name) == 0)
        globals.shm = static_cast<wl_shm*>(bind(wl_shm_interface, 1));
}

void removed(void*, wl_registry*, uint32_t) {}

const wl_registry_listener registryListener{announced, removed};

// The globals on the toolkit's connection, looked up on first use: one round trip in all.
Globals* globalsOf(wl_display* display) {
    static Globals globals;
    static bool looked = false;
    if (!looked) {
        looked = true;
        globals.display = display;
        globals.queue = wl_display_create_queue(display);
        auto* wrapped = static_cast<wl_display*>(wl_proxy_create_wrapper(display));
        wl_proxy_set_queue(reinterpret_cast<wl_proxy*>(wrapped), globals.queue);
        wl_registry* registry = wl_display_get_registry(wrapped);
        wl_proxy_wrapper_destroy(wrapped);
        wl_registry_add_listener(registry, &registryListener, &globals);
        wl_display_roundtrip_queue(display, globals.queue);
        wl_registry_destroy(registry);
    }
    return globals.display == display && globals.complete() ? &globals : nullptr;
}

// One buffer of shared memory the compositor reads from until it gives it back.
struct Buffer {
    wl_buffer* buffer = nullptr;
    uchar* data = nullptr;
    size_t size = 0;
    QImage image;
    bool busy = false;
    // When it was last handed to the compositor, in frames of this layer.
    quint64 shownAt = 0;
    // What other buffers have had drawn since this one was shown last.
    QRegion stale;

    ~Buffer() {
        if (buffer != nullptr)
            wl_buffer_destroy(buffer);
        if (data != nullptr)
            ::munmap(data, size);
    }
};

void released(void* data, wl_buffer*) {
    static_cast<Buffer*>(data)->busy = false;
}

const wl_buffer_listener bufferListener{released};

std::unique_ptr<Buffer> makeBuffer(const Globals& globals, QSize pixels) {
    const int stride = pixels.width() * 4;
    auto made = std::make_unique<Buffer>();
    made->size = size_t(stride) * size_t(pixels.height());
    const int fd = ::memfd_create("glanzer-layer", MFD_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (::ftruncate(fd, off_t(made->size)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* data = ::mmap(nullptr, made->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    made->data = static_cast<uchar*>(data);
    wl_shm_pool* pool = wl_shm_create_pool(globals.shm, fd, int32_t(made->size));
    made->buffer =
        wl_shm_pool_create_buffer(pool, 0, pixels.width(), pixels.height(), stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(made->buffer, &bufferListener, made.get());
    made->image = QImage(made->data, pixels.width(), pixels.height(), stride, QImage::Format_RGB32);
    // Nothing of it has been drawn yet.
    made->stale = QRect(QPoint(0, 0), pixels);
    return made;
}

class WaylandPixelLayer final : public PixelLayer {
public:
    WaylandPixelLayer(const Globals& globals, wl_surface* parent, QSize pixels, QSize logical)
        : m_globals(globals)
        , m_pixels(pixels) {
        m_surface = wl_compositor_create_surface(globals.compositor);
        m_subsurface = wl_subcompositor_get_subsurface(globals.subcompositor, m_surface, parent);
        wl_subsurface_set_position(m_subsurface, 0, 0);
        wl_subsurface_place_above(m_subsurface, parent);
        // Shown as soon as drawn, not on the window's next frame.
        wl_subsurface_set_desync(m_subsurface);
        m_viewport = wp_viewporter_get_viewport(globals.viewporter, m_surface);
        wp_viewport_set_destination(m_viewport, logical.width(), logical.height());
        // No input region: the window under it has the pointer. Opaque all over.
        wl_region* none = wl_compositor_create_region(globals.compositor);
        wl_surface_set_input_region(m_surface, none);
        wl_region_destroy(none);
        wl_region* all = wl_compositor_create_region(globals.compositor);
        wl_region_add(all, 0, 0, logical.width(), logical.height());
        wl_surface_set_opaque_region(m_surface, all);
        wl_region_destroy(all);
    }

    ~WaylandPixelLayer() override {
        wp_viewport_destroy(m_viewport);
        wl_subsurface_destroy(m_subsurface);
        wl_surface_destroy(m_surface);
        m_buffers.clear();
        wl_display_flush(m_globals.display);
    }

    void paint(const QRegion& damage, const std::function<void(QPainter&, const QRegion&)>& draw) override {
        // The compositor's releases of earlier buffers.
        wl_display_dispatch_queue_pending(m_globals.display, m_globals.queue);
        Buffer* target = freeBuffer();
        if (target == nullptr)
            return;
        const QRegion region = (damage | target->stale) & QRect(QPoint(0, 0), m_pixels);
        {
            QPainter painter(&target->image);
            painter.setClipRegion(region);
            draw(painter, region);
        }
        target->stale = QRegion();
        for (const std::unique_ptr<Buffer>& other : m_buffers)
            if (other.get() != target)
                other->stale |= damage;
        wl_surface_attach(m_surface, target->buffer, 0, 0);
        for (const QRect& r : damage)
            wl_surface_damage_buffer(m_surface, r.x(), r.y(), r.width(), r.height());
        wl_surface_commit(m_surface);
        target->busy = true;
        target->shownAt = ++m_frames;
        wl_display_flush(m_globals.display);
    }

private:
    // A buffer the compositor is not reading; a new one while all are in its hands, up to a
    // few, and past that the one given to it longest ago.
    Buffer* freeBuffer() {
        for (const std::unique_ptr<Buffer>& buffer : m_buffers)
            if (!buffer->busy)
                return buffer.get();
        constexpr std::size_t most = 3;
        if (m_buffers.size() < most)
            if (std::unique_ptr<Buffer> made = makeBuffer(m_globals, m_pixels)) {
                m_buffers.insert(m_buffers.begin(), std::move(made));
                return m_buffers.front().get();
            }
        const auto oldest =
            std::min_element(m_buffers.begin(), m_buffers.end(),
                             [](const auto& a, const auto& b) { return a->shownAt < b->shownAt; });
        return oldest == m_buffers.end() ? nullptr : oldest->get();
    }

    const Globals& m_globals;
    QSize m_pixels;
    wl_surface* m_surface = nullptr;
    wl_subsurface* m_subsurface = nullptr;
    wp_viewport* m_viewport = nullptr;
    std::vector<std::unique_ptr<Buffer>> m_buffers;
    quint64 m_frames = 0;
};

} // namespace

std::unique_ptr<PixelLayer> PixelLayer::over(QWindow& window, QSize pixels) {
    if (!QGuiApplication::platformName().startsWith(u"wayland") || pixels.isEmpty() ||
        window.size().isEmpty())
        return nullptr;
    QPlatformNativeInterface* native = QGuiApplication::platformNativeInterface();
    if (native == nullptr)
        return nullptr;
    auto* display = static_cast<wl_display*>(native->nativeResourceForIntegration("wl_display"));
    auto* parent = static_cast<wl_surface*>(native->nativeResourceForWindow("surface", &window));
    if (display == nullptr || parent == nullptr)
        return nullptr;
    const Globals* globals = globalsOf(display);
    if (globals == nullptr)
        return nullptr;
    return std::make_unique<WaylandPixelLayer>(*globals, parent, pixels, window.size());
}

} // namespace glanzer
