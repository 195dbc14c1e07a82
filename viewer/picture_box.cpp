#include "viewer/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace glanzer {

PictureBox::PictureBox(QWidget* parent)
    : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void PictureBox::setPicture(const QImage& picture) {
    m_picture = picture;
    // Pixels are shown one to one, whatever the interface scale.
    const QSize size = picture.isNull() ? QSize(0, 0) : picture.deviceIndependentSize().toSize();
    resize(size);
    update();
}

void PictureBox::paintEvent(QPaintEvent* event) {
    if (m_picture.isNull())
        return;
    QPainter painter(this);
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
