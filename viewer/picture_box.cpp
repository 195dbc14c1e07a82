#include "viewer/picture_box.h"

#include "viewer/scroll_range.h"

#include <QMouseEvent>
#include <QPainter>

namespace glanzer {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent) {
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
    if (m_zoom != 1) {
        // Reduced, a picture is smoothed so that thin lines stay seen; enlarged, its pixels stay sharp.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, m_zoom < 1);
        painter.drawImage(rect(), m_picture);
        return;
    }
    painter.drawImage(event->rect(), m_picture,
                      QRectF(event->rect().topLeft() * m_picture.devicePixelRatio(),
                             event->rect().size() * m_picture.devicePixelRatio()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    if (rect().contains(event->position().toPoint()))
        emit clicked();
    QWidget::mouseReleaseEvent(event);
}

} // namespace glanzer
