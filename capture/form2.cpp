#include "capture/form2.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <utility>

// Unmanaged by the window manager (override-redirect on X11): nothing moves it off 0, 0, shrinks
// it to one monitor, frames it or lists it in a task bar, and it needs no focus.
Form2::Form2(QImage frozen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
    , m_frozen(std::move(frozen)) {
    setObjectName(QStringLiteral("Form2"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);

    // Shown at the interface scale's ratio, the picture lands one to one on device pixels. (A
    // picture handed over by move is not copied here; a shared one is, once.)
    m_frozen.setDevicePixelRatio(devicePixelRatio());
    const QSizeF size = m_frozen.deviceIndependentSize();
    setGeometry(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));
}

void Form2::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_frozen);
    if (!Shape1.visible)
        return;
    // A thin solid line, drawn in device pixels so it lies on the band's own pixels.
    painter.scale(1 / m_frozen.devicePixelRatio(), 1 / m_frozen.devicePixelRatio());
    const QRect band = Shape1.rect();
    for (const QRect& edge :
         {QRect(band.left(), band.top(), band.width(), 1), QRect(band.left(), band.bottom(), band.width(), 1),
          QRect(band.left(), band.top(), 1, band.height()),
          QRect(band.right(), band.top(), 1, band.height())})
        painter.fillRect(edge, Qt::black);
}

void Form2::mousePressEvent(QMouseEvent* event) {
    if (m_finished)
        return;
    dragging = true;
    setBand(RubberBandRules::press(Shape1, devicePoint(event)));
}

void Form2::mouseMoveEvent(QMouseEvent* event) {
    if (m_finished || !RubberBandRules::moveActs(event->buttons(), dragging))
        return;
    if (!m_clipboardEmptied) {
        // Owning the clipboard with nothing in it empties it whoever held it before.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        m_clipboardEmptied = true;
    }
    setBand(RubberBandRules::stretch(Shape1, devicePoint(event)));
}

void Form2::mouseReleaseEvent(QMouseEvent*) {
    // Letting events run below may deliver the release of another button: one release ends it.
    if (m_finished)
        return;
    m_finished = true;
    dragging = false;
    P = QImage();
    RubberBand hidden = Shape1;
    hidden.visible = false;
    setBand(hidden);
    QCoreApplication::processEvents();

    P = m_frozen.copy(RubberBandRules::cropRect(Shape1, m_frozen.size()));
    P.setDevicePixelRatio(1);
    if (!P.isNull())
        QGuiApplication::clipboard()->setImage(P);
    emit cropped(P);
    close();
}

QPoint Form2::devicePoint(const QMouseEvent* event) const {
    // The scene position keeps the fraction a fractional interface scale gives; position() is
    // rounded to whole logical pixels and can land one device pixel off. The overlay is its
    // own window, so both are measured from the same corner.
    return RubberBandRules::toDevicePixels(event->scenePosition(), m_frozen.devicePixelRatio());
}

QRegion Form2::outline(const RubberBand& band) const {
    if (!band.visible)
        return {};
    const qreal ratio = m_frozen.devicePixelRatio();
    const auto logical = [ratio](const QRect& device) {
        const QRectF scaled(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
        return scaled.toAlignedRect().adjusted(-1, -1, 1, 1);
    };
    const QRect r = band.rect();
    QRegion region;
    region += logical(QRect(r.left(), r.top(), r.width(), 1));
    region += logical(QRect(r.left(), r.bottom(), r.width(), 1));
    region += logical(QRect(r.left(), r.top(), 1, r.height()));
    region += logical(QRect(r.right(), r.top(), 1, r.height()));
    return region;
}

void Form2::setBand(const RubberBand& band) {
    const QRegion stale = outline(Shape1);
    Shape1 = band;
    update(stale + outline(Shape1));
}
