/*
 * Draws one picture at a zoom and sizes itself to it, with an optional layer painted on top and
 * given the pointer first. Picture pixels map to widget pixels by zoom divided by the picture's
 * device pixel ratio. toWidget, toPicture, updatePictureArea and the layer painting all use that
 * one factor. A press the layer accepts sets m_layerHasPointer, which sends the following moves
 * and the release to the layer and keeps that release from emitting clicked.
 */
#include "viewer/picture_box.h"

#include "viewer/picture_layer.h"
#include "viewer/scroll_range.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace glanzer {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent) {
    // Nothing is painted when the picture is null, so the parent's background must show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage& picture) {
    m_picture = picture;
    takeSize();
}

void PictureBox::setZoom(double zoom) {
    m_zoom = zoom;
    takeSize();
}

void PictureBox::takeSize() {
    // At 100 %, pixels are shown one to one, whatever the interface scale.
    const QSize natural = m_picture.isNull() ? QSize(0, 0) : m_picture.deviceIndependentSize().toSize();
    resize(ScrollRange::zoomedSize(natural.width(), m_zoom),
           ScrollRange::zoomedSize(natural.height(), m_zoom));
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
    // Away from 1 the whole picture is scaled into rect(); at 1 only the exposed part is copied,
    // with its source rectangle multiplied by the device pixel ratio.
    if (m_zoom != 1) {
        // Reduced, a picture is smoothed so that thin lines stay seen; enlarged, its pixels stay sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1);
        painter.drawImage(rect(), m_picture);
    } else {
        painter.drawImage(event->rect(), m_picture,
                          QRectF(event->rect().topLeft() * m_picture.devicePixelRatio(),
                                 event->rect().size() * m_picture.devicePixelRatio()));
    }
    if (m_layer != nullptr) {
        // After this scale, the painter works in picture pixels, as the layer expects.
        const double scale = m_zoom / m_picture.devicePixelRatio();
        painter.scale(scale, scale);
        // The exposed widget rectangle is mapped back into picture pixels, then widened by one
        // pixel so that fractions lost in rounding are repainted.
        const QRect exposed = painter.transform().inverted().mapRect(QRectF(event->rect())).toAlignedRect();
        m_layer->paintOver(painter, exposed.adjusted(-1, -1, 1, 1));
    }
}

QPointF PictureBox::toWidget(QPointF picturePoint) const {
    return picturePoint * m_zoom / m_picture.devicePixelRatio();
}

QPoint PictureBox::toPicture(QPointF widgetPoint) const {
    // The pointer's pixel stands for its centre: the picture's pixel drawn there, at any zoom.
    const QPointF point = (widgetPoint + QPointF(0.5, 0.5)) * m_picture.devicePixelRatio() / m_zoom;
    return {int(std::floor(point.x())), int(std::floor(point.y()))};
}

void PictureBox::updatePictureArea(const QRect& pictureArea) {
    const double scale = m_zoom / m_picture.devicePixelRatio();
    // The scaled area is rounded outward and widened by two widget pixels on each side, so its
    // edges are repainted too.
    update(QRectF(QPointF(pictureArea.topLeft()) * scale, QSizeF(pictureArea.size()) * scale)
               .toAlignedRect()
               .adjusted(-2, -2, 2, 2));
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    m_layerHasPointer =
        m_layer != nullptr && m_layer->pointerPressed(toPicture(event->position()), event->button());
    if (!m_layerHasPointer)
        QWidget::mousePressEvent(event);
}

void PictureBox::mouseMoveEvent(QMouseEvent* event) {
    if (m_layerHasPointer)
        m_layer->pointerMoved(toPicture(event->position()));
    else
        QWidget::mouseMoveEvent(event);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (m_layerHasPointer) {
        m_layerHasPointer = false;
        m_layer->pointerReleased(toPicture(event->position()), event->button());
        return;
    }
    // A release that falls outside the widget, after a drag away, is not a click.
    if (rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace glanzer
