#include "capture/region_overlay.h"

#include "platform/keyboard_grab.h"
#include "platform/pixel_layer.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <utility>

namespace glanzer {

namespace {

// The pixels of `area` of `picture` (RGB32) at half brightness, each channel halved, laid from
// the top left of `strip`.
void dimInto(const QImage& picture, const QRect& area, QImage& strip) {
    for (int y = 0; y < area.height(); ++y) {
        const auto* from =
            reinterpret_cast<const quint32*>(picture.constScanLine(area.top() + y)) + area.left();
        auto* to = reinterpret_cast<quint32*>(strip.scanLine(y));
        for (int x = 0; x < area.width(); ++x)
            to[x] = ((from[x] >> 1) & 0x7f7f7fU) | 0xff000000U;
    }
}

// The four one-pixel lines of the ring `distance` pixels outside `inner`.
QList<QRect> ringAround(const QRect& inner, int distance) {
    const QRect outer = inner.adjusted(-distance, -distance, distance, distance);
    return {QRect(outer.left(), outer.top(), outer.width(), 1),
            QRect(outer.left(), outer.bottom(), outer.width(), 1),
            QRect(outer.left(), outer.top() + 1, 1, outer.height() - 2),
            QRect(outer.right(), outer.top() + 1, 1, outer.height() - 2)};
}

QList<QRect> rectsOf(const QRegion& region) {
    return {region.begin(), region.end()};
}

} // namespace

QRegion RegionOverlay::Decor::marks() const {
    QRegion region(label);
    for (const QRect& r : light)
        region += r;
    for (const QRect& r : dark)
        region += r;
    return region;
}

// Unmanaged by the window manager (override-redirect on X11): nothing moves it off 0, 0, shrinks
// it to one monitor, frames it or lists it in a task bar. It grabs the keyboard to hear keys.
RegionOverlay::RegionOverlay(FrozenScreen frozen, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::X11BypassWindowManagerHint)
    , m_frozen(std::move(frozen.picture))
    , m_size(m_frozen.isNull() && frozen.shown ? frozen.shown->size() : m_frozen.size())
    , m_shown(std::move(frozen.shown)) {
    setObjectName(QStringLiteral("regionOverlay"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setCursor(Qt::CrossCursor);

    // Shown at the interface scale's ratio, the picture lands one to one on device pixels. (A
    // picture handed over by move is not copied here; a shared one is, once.)
    m_ratio = devicePixelRatio();
    m_frozen.setDevicePixelRatio(m_ratio);
    const QSizeF size = QSizeF(m_size) / m_ratio;
    setGeometry(0, 0, int(std::ceil(size.width())), int(std::ceil(size.height())));

    // Drawn through Qt, a full-screen picture first fills a fresh window buffer of its size, which
    // at 4K takes well over 100 ms. Held by the server as the window's background (dimmed by the
    // server too), it is on screen as soon as the window is mapped.
    if (m_shown) {
        setAttribute(Qt::WA_PaintOnScreen);
        if (!m_shown->setAsBackground(winId())) {
            frozenPicture();
            m_shown.reset();
        }
        setAttribute(Qt::WA_PaintOnScreen, m_shown != nullptr);
    }
    if (!m_shown && m_frozen.format() != QImage::Format_RGB32)
        m_opaque = m_frozen.convertToFormat(QImage::Format_RGB32);
}

RegionOverlay::~RegionOverlay() = default;

QPaintEngine* RegionOverlay::paintEngine() const {
    return m_shown ? nullptr : QWidget::paintEngine();
}

const QImage& RegionOverlay::labelFor(QSize size) {
    if (size == m_labelSize && !m_label.isNull())
        return m_label;
    m_labelSize = size;
    const QString text = QStringLiteral("%1 × %2").arg(size.width()).arg(size.height());
    const QFontMetrics metrics(font());
    const int padding = 3;
    const QSize logical(metrics.horizontalAdvance(text) + 2 * padding, metrics.height() + 2 * padding);
    const qreal ratio = m_ratio;
    m_label = QImage((QSizeF(logical) * ratio).toSize(), QImage::Format_RGB32);
    m_label.setDevicePixelRatio(ratio);
    m_label.fill(QColor::fromRgb(outlineDark));
    QPainter painter(&m_label);
    painter.setFont(font());
    painter.setPen(Qt::white);
    painter.drawText(QRect(QPoint(0, 0), logical), Qt::AlignCenter, text);
    return m_label;
}

RegionOverlay::Decor RegionOverlay::decorOf(const RubberBand& band) {
    const QRect area = RubberBandRules::area(band);
    if (!band.visible || area.isEmpty())
        return {};
    const QImage& label = labelFor(area.size());
    // The outline lies outside the selection, so every selected pixel shows as it will be copied.
    return {area, ringAround(area, 1), ringAround(area, 2),
            QRect(RubberBandRules::labelPosition(area.adjusted(-2, -2, 2, 2), label.size(), m_size),
                  label.size())};
}

QRegion RegionOverlay::toLogical(const QRegion& device) const {
    const qreal ratio = m_ratio;
    QRegion logical;
    for (const QRect& r : device) {
        const QRectF scaled(QPointF(r.topLeft()) / ratio, QSizeF(r.size()) / ratio);
        logical += scaled.toAlignedRect().adjusted(-1, -1, 1, 1);
    }
    return logical;
}

QRegion RegionOverlay::toDevice(const QRegion& logical) const {
    const qreal ratio = m_ratio;
    QRegion device;
    for (const QRect& r : logical)
        device += QRectF(QPointF(r.topLeft()) * ratio, QSizeF(r.size()) * ratio).toAlignedRect();
    return device & QRect(QPoint(0, 0), m_size);
}

void RegionOverlay::drawMarks(const Decor& decor, const QRegion& within) {
    const auto clipped = [&within](const QList<QRect>& rects) {
        QRegion region;
        for (const QRect& r : rects)
            region += r;
        return rectsOf(region & within);
    };
    m_shown->fillRects(winId(), clipped(decor.light), outlineLight);
    m_shown->fillRects(winId(), clipped(decor.dark), outlineDark);
    if (!decor.label.isEmpty() && within.intersects(decor.label))
        m_shown->drawImage(winId(), decor.label.topLeft(), m_label);
}

void RegionOverlay::paintEvent(QPaintEvent* event) {
    const Decor decor = decorOf(m_band);
    const QRegion exposed = toDevice(event->region());
    if (m_shown) {
        // The server has already given the exposed part its dimmed background, or the first
        // paint dims what the window shows and the background follows. The picture is read
        // back once it shows, before the user has had time to select anything.
        if (m_shown->dimInPlace(winId(), rectsOf(exposed - decor.selection)))
            QMetaObject::invokeMethod(
                this, [this] { m_shown->completeBackground(winId()); }, Qt::QueuedConnection);
        if (m_frozen.isNull() && !m_readQueued) {
            m_readQueued = true;
            QMetaObject::invokeMethod(
                this, [this] { frozenPicture(); }, Qt::QueuedConnection);
        }
        m_shown->showBright(winId(), rectsOf((QRegion(decor.selection) - decor.marks()) & exposed));
        drawMarks(decor, exposed);
        return;
    }
    // Where the toolkit would draw at another scale than the picture's (a fractional one, which
    // the toolkit rounds up), a layer of the picture's own pixels covers the window.
    if (!m_layerTried && !qFuzzyCompare(m_ratio, devicePixelRatioF()) && windowHandle() != nullptr) {
        m_layerTried = true;
        m_layer = PixelLayer::over(*windowHandle(), m_size);
    }
    if (m_layer) {
        m_layer->paint(exposed, [this, &decor](QPainter& painter, const QRegion& region) {
            drawPicture(painter, region, decor);
        });
        return;
    }
    QPainter painter(this);
    // Drawn in device pixels, so every picture pixel lies on its own screen pixel.
    painter.scale(1 / m_ratio, 1 / m_ratio);
    drawPicture(painter, exposed, decor);
}

void RegionOverlay::drawPicture(QPainter& painter, const QRegion& region, const Decor& decor) {
    const QRegion bright = QRegion(decor.selection) & region;
    // Dimmed a strip at a time: no second full-screen picture is made, nor its memory touched,
    // before the first paint, and each paint dims only the pixels it shows.
    const QImage& opaque = m_opaque.isNull() ? m_frozen : m_opaque;
    constexpr int stripRows = 32;
    if (m_strip.width() < m_size.width())
        m_strip = QImage(m_size.width(), stripRows, QImage::Format_RGB32);
    for (const QRect& r : region - bright)
        for (int top = r.top(); top <= r.bottom(); top += stripRows) {
            const QRect rows(r.left(), top, r.width(), std::min(stripRows, r.bottom() + 1 - top));
            dimInto(opaque, rows, m_strip);
            // The strip is painted at once, before the next rows replace it.
            painter.drawImage(QRectF(rows), m_strip, QRectF(QPointF(0, 0), QSizeF(rows.size())));
        }
    for (const QRect& r : bright)
        painter.drawImage(QRectF(r), m_frozen, QRectF(r));
    for (const QRect& r : decor.light)
        painter.fillRect(r, QColor::fromRgb(outlineLight));
    for (const QRect& r : decor.dark)
        painter.fillRect(r, QColor::fromRgb(outlineDark));
    if (!decor.label.isEmpty())
        painter.drawImage(QRectF(decor.label), m_label, QRectF(m_label.rect()));
}

void RegionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    m_dragging = true;
    setBand(RubberBandRules::press(devicePoint(event)));
}

void RegionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (!RubberBandRules::moveActs(event->buttons(), m_dragging))
        return;
    setBand(RubberBandRules::keptOnOutput(RubberBandRules::stretch(m_band, devicePoint(event)), m_outputs));
}

void RegionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // The release may still be on its way to the closed overlay: the selection is over.
    if (!isVisible() || event->button() != Qt::LeftButton || !m_dragging)
        return;
    m_dragging = false;
    if (RubberBandRules::isSelection(m_band)) {
        accept();
        return;
    }
    // A click, or a drag of no area: nothing selected; the next press starts again.
    setBand({});
}

const QImage& RegionOverlay::frozenPicture() {
    if (m_frozen.isNull() && m_shown) {
        m_frozen = m_shown->read();
        m_frozen.setDevicePixelRatio(m_ratio);
    }
    return m_frozen;
}

void RegionOverlay::accept() {
    const QRect area = RubberBandRules::cropRect(m_band, m_size);
    // Nothing selected, or a picture the server could not give back: the overlay stays.
    if (area.isEmpty() || frozenPicture().isNull())
        return;
    m_dragging = false;
    // The crop comes from the frozen picture, which never holds the dimming nor the outline.
    QImage crop = m_frozen.copy(area);
    crop.setDevicePixelRatio(1);
    if (m_clipboardUse == Clipboard::Fill)
        QGuiApplication::clipboard()->setImage(crop);
    emit cropped(crop);
    close();
}

void RegionOverlay::placeOn(QScreen* screen, qreal scale) {
    m_ratio = scale;
    m_frozen.setDevicePixelRatio(scale);
    setScreen(screen);
    setGeometry(screen->geometry());
}

void RegionOverlay::showOverScreen() {
    if (QGuiApplication::platformName().startsWith(u"wayland"))
        showFullScreen();
    else
        show();
}

void RegionOverlay::keyPressEvent(QKeyEvent* event) {
    if (!isVisible()) {
        QWidget::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        m_dragging = false;
        emit cancelled();
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        accept();
        return;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        setBand(RubberBandRules::keptOnOutput(
            RubberBandRules::nudge(m_band, event->key(), event->modifiers(), m_size), m_outputs));
        return;
    default:
        QWidget::keyPressEvent(event);
    }
}

void RegionOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window is mapped after this event; the grab needs it on the screen.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (isVisible() && !m_keyboardGrab)
                takeKeyboard();
        },
        Qt::QueuedConnection);
}

void RegionOverlay::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    // With one overlay per monitor, the keys go where the pointer is, so that Escape and the
    // arrow keys act on the overlay the user looks at. Where nothing can be grabbed (Wayland)
    // the compositor's focus does that.
    if (isVisible() && m_keyboardGrab && m_keyboardGrab->isHeld())
        takeKeyboard();
}

void RegionOverlay::takeKeyboard() {
    // A grab still held by this overlay gives the keyboard back first; the new one takes it.
    m_keyboardGrab.reset();
    m_keyboardGrab = std::make_unique<KeyboardGrab>(winId());
    // Should another program hold the keyboard, the focus brings the keys here once it lets go.
    connect(m_keyboardGrab.get(), &KeyboardGrab::refused, this, [this] { activateWindow(); });
    m_keyboardGrab->start();
}

void RegionOverlay::hideEvent(QHideEvent* event) {
    m_keyboardGrab.reset();
    // The window's surface is gone with it; shown again, it gets a layer anew.
    m_layer.reset();
    m_layerTried = false;
    QWidget::hideEvent(event);
}

QPoint RegionOverlay::devicePoint(const QMouseEvent* event) const {
    // The scene position keeps the fraction a fractional interface scale gives; position() is
    // rounded to whole logical pixels and can land one device pixel off. The overlay is its
    // own window, so both are measured from the same corner.
    return RubberBandRules::toDevicePixels(event->scenePosition(), m_ratio);
}

void RegionOverlay::setBand(const RubberBand& band) {
    if (!m_clipboardEmptied && m_clipboardUse == Clipboard::Fill && RubberBandRules::isSelection(band)) {
        // Owning the clipboard with nothing in it empties it whoever held it before.
        QGuiApplication::clipboard()->setMimeData(new QMimeData);
        m_clipboardEmptied = true;
    }
    const Decor before = decorOf(m_band);
    m_band = band;
    const Decor now = decorOf(m_band);
    if (m_shown) {
        // Only what changed is drawn again, and nothing twice, so nothing flickers.
        const QRegion marks = now.marks();
        const QRegion lit = QRegion(before.selection) - before.marks();
        m_shown->clearRects(winId(),
                            rectsOf((QRegion(before.selection) + before.marks()) - now.selection - marks));
        m_shown->showBright(winId(), rectsOf(QRegion(now.selection) - lit - marks));
        drawMarks(now, marks);
        return;
    }
    update(toLogical(QRegion(before.selection).xored(now.selection) + before.marks() + now.marks()));
}

} // namespace glanzer
