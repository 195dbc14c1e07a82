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
Form2::Form2(QImage frozen, QWidget* parent, ScreenGrab::ServerPicture shown)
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

    // Drawn through Qt, a full-screen picture first fills a fresh window buffer of its size, which
    // at 4K takes well over 100 ms here. Held by the server as the window's background, it is on
    // screen as soon as the window is mapped.
    if (shown.isNull())
        shown = ScreenGrab::ServerPicture::fromImage(m_frozen);
    if (!shown.isNull()) {
        setAttribute(Qt::WA_PaintOnScreen);
        m_serverPainted = shown.setAsBackground(ScreenGrab::WindowId(winId()));
        setAttribute(Qt::WA_PaintOnScreen, m_serverPainted);
    }
}

QPaintEngine* Form2::paintEngine() const {
    return m_serverPainted ? nullptr : QWidget::paintEngine();
}

namespace {

// The band's outline: its four edge lines, one device pixel wide.
QList<QRect> edgesOf(const RubberBand& band) {
    if (!band.visible)
        return {};
    const QRect r = band.rect();
    return {QRect(r.left(), r.top(), r.width(), 1), QRect(r.left(), r.bottom(), r.width(), 1),
            QRect(r.left(), r.top(), 1, r.height()), QRect(r.right(), r.top(), 1, r.height())};
}

} // namespace

void Form2::paintEvent(QPaintEvent*) {
    if (m_serverPainted) {
        // The server has already given the exposed part its background.
        ScreenGrab::fillRects(ScreenGrab::WindowId(winId()), edgesOf(Shape1));
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_frozen);
    // A thin solid line, drawn in device pixels so it lies on the band's own pixels.
    painter.scale(1 / m_frozen.devicePixelRatio(), 1 / m_frozen.devicePixelRatio());
    for (const QRect& edge : edgesOf(Shape1))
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
    const qreal ratio = m_frozen.devicePixelRatio();
    QRegion region;
    for (const QRect& device : edgesOf(band)) {
        const QRectF scaled(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
        region += scaled.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return region;
}

void Form2::setBand(const RubberBand& band) {
    if (m_serverPainted) {
        // Only what the new outline does not cover goes back to the picture, so nothing flickers.
        QRegion stale;
        for (const QRect& edge : edgesOf(Shape1))
            stale += edge;
        Shape1 = band;
        for (const QRect& edge : edgesOf(Shape1))
            stale -= edge;
        const auto window = ScreenGrab::WindowId(winId());
        ScreenGrab::clearRects(window, QList<QRect>(stale.begin(), stale.end()));
        ScreenGrab::fillRects(window, edgesOf(Shape1));
        return;
    }
    const QRegion stale = outline(Shape1);
    Shape1 = band;
    update(stale + outline(Shape1));
}
