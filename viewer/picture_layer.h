#pragma once

#include <Qt>

class QPainter;
class QPoint;
class QRect;

namespace glanzer {

// Something drawn over the picture of a picture box, which also takes the pointer there. Both
// work in the picture's own pixels, whatever the zoom and the screen's scale.
class PictureLayer {
public:
    virtual ~PictureLayer() = default;

    // Paints over the picture; `exposed` is the part to repaint.
    virtual void paintOver(QPainter& painter, const QRect& exposed) = 0;
    // A button went down: true when the layer takes it, and then the moves and the release that
    // follow; a press it takes is no click on the picture.
    virtual bool pointerPressed(QPoint at, Qt::MouseButton button) = 0;
    virtual void pointerMoved(QPoint at) = 0;
    virtual void pointerReleased(QPoint at, Qt::MouseButton button) = 0;
};

} // namespace glanzer
