#include "capture/region_overlay.h"

#include "platform/keyboard_grab.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>
#include <utility>

namespace glanzer {

// Unmanaged by the window manager (override-redirect on X11): nothing moves it off 0, 0, shrinks
// it to one monitor, frames it or lists it in a task bar. It grabs the keyboard to hear Escape.
RegionOverlay::RegionOverlay(FrozenScreen frozen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
    , m_frozen(std::move(frozen.picture))
    , m_shown(std::move(frozen.shown)) {
    setObjectName(QStringLiteral("regionOverlay"));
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
    // at 4K takes well over 100 ms. Held by the server as the window's background, it is on
    // screen as soon as the window is mapped.
    if (m_shown) {
        setAttribute(Qt::WA_PaintOnScreen);
        if (!m_shown->setAsBackground(winId()))
            m_shown.reset();
        setAttribute(Qt::WA_PaintOnScreen, m_shown != nullptr);
    }
}

RegionOverlay::~RegionOverlay() = default;

QPaintEngine* RegionOverlay::paintEngine() const {
    return m_shown ? nullptr : QWidget::paintEngine();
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

void RegionOverlay::paintEvent(QPaintEvent*) {
    if (m_shown) {
        // The server has already given the exposed part its background.
        m_shown->fillRects(winId(), edgesOf(m_band));
        return;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_frozen);
    // A thin solid line, drawn in device pixels so it lies on the band's own pixels.
    painter.scale(1 / m_frozen.devicePixelRatio(), 1 / m_frozen.devicePixelRatio());
    for (const QRect& edge : edgesOf(m_band))
        painter.fillRect(edge, Qt::black);
}

void RegionOverlay::mousePressEvent(QMouseEvent* event) {
    m_dragging = true;
    setBand(RubberBandRules::press(m_band, devicePoint(event)));
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!RubberBandRules::moveActs(event->buttons(), m_dragging))
        return;
    if (!m_clipboardEmptied && m_clipboardUse == Clipboard::Fill) {
        // Owning the clipboard with nothing in it empties it whoever held it before.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        m_clipboardEmptied = true;
    }
    setBand(RubberBandRules::stretch(m_band, devicePoint(event)));
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent*) {
    // The release of a second button may still be on its way to the closed overlay: the
    // selection is over.
    if (!isVisible())
        return;
    m_dragging = false;
    // The crop comes from the frozen picture, which never holds the band.
    QImage crop = m_frozen.copy(RubberBandRules::cropRect(m_band, m_frozen.size()));
    crop.setDevicePixelRatio(1);
    if (!crop.isNull() && m_clipboardUse == Clipboard::Fill)
        QGuiApplication::clipboard()->setImage(crop);
    emit cropped(crop);
    close();
}

void RegionOverlay::showOverScreen() {
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        showFullScreen();
    else
        show();
}

void RegionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape || !isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    m_dragging = false;
    emit cancelled();
    close();
}

void RegionOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is mapped after this event; the grab needs it on the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!isVisible() || m_keyboardGrab)
                return;
            m_keyboardGrab = std::make_unique<KeyboardGrab>(winId());
            // Should another program hold the keyboard, the focus brings the keys here once it lets go.
            if (!m_keyboardGrab->held())
                activateWindow();
        },
        Qt::QueuedConnection);
}

void RegionOverlay::hideEvent(QHideEvent* event) {
    m_keyboardGrab.reset();
    QWidget::hideEvent(event);
}

QPoint RegionOverlay::devicePoint(const QMouseEvent* event) const {
    // The scene position keeps the fraction a fractional interface scale gives; position() is
    // rounded to whole logical pixels and can land one device pixel off. The overlay is its
    // own window, so both are measured from the same corner.
    return RubberBandRules::toDevicePixels(event->scenePosition(), m_frozen.devicePixelRatio());
}

QRegion RegionOverlay::outline(const RubberBand& band) const {
    const qreal ratio = m_frozen.devicePixelRatio();
    QRegion region;
    for (const QRect& device : edgesOf(band)) {
        const QRectF scaled(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio);
        region += scaled.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return region;
}

void RegionOverlay::setBand(const RubberBand& band) {
    if (m_shown) {
        // Only what the new outline does not cover goes back to the picture, so nothing flickers.
        QRegion stale;
        for (const QRect& edge : edgesOf(m_band))
            stale += edge;
        m_band = band;
        for (const QRect& edge : edgesOf(m_band))
            stale -= edge;
        m_shown->clearRects(winId(), QList<QRect>(stale.begin(), stale.end()));
        m_shown->fillRects(winId(), edgesOf(m_band));
        return;
    }
    const QRegion stale = outline(m_band);
    m_band = band;
    update(stale + outline(m_band));
}

} // namespace glanzer
