#pragma once

#include <QImage>
#include <QRegion>
#include <QSize>

#include <functional>
#include <memory>

class QPainter;
class QWindow;

namespace glanzer {

// Pixels shown one to one on a Wayland output at any scale, fractional ones included. The
// toolkit draws a window at the next whole scale and leaves the compositor to shrink it, which
// blurs every pixel; a layer is a surface of our own over the window, whose buffer the
// compositor maps onto the window's logical size, so that at the output's true scale each buffer
// pixel lands on one screen pixel. The layer takes no input: the window under it keeps the
// pointer and the keyboard.
class PixelLayer {
public:
    // A layer of `pixels` over the whole of `window`, which is shown; null where the desktop is
    // not Wayland or cannot map a buffer onto a size of its choosing.
    static std::unique_ptr<PixelLayer> over(QWindow& window, QSize pixels);

    virtual ~PixelLayer() = default;
    PixelLayer(const PixelLayer&) = delete;
    PixelLayer& operator=(const PixelLayer&) = delete;

    // Shows `damage` (in the layer's pixels) anew. `draw` fills the region it is given, which
    // holds the damage and may hold more; the pixels outside that region stay as they were.
    virtual void paint(const QRegion& damage, const std::function<void(QPainter&, const QRegion&)>& draw) = 0;

protected:
    PixelLayer() = default;
};

} // namespace glanzer
