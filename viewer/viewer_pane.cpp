/*
 * Lays out the viewer frame as a viewport holding a PictureBox, with two scroll bars. One event
 * filter handles the viewport's resizes and keys and the wheel over the picture, the viewport and
 * the bars. The bars' values are the picture's offset: scrolled moves the picture to minus those
 * values, and setScrollRanges recomputes the ranges from both sizes before moving it. m_fit keeps
 * the picture fitted as the viewport or the capture changes; showActualSize and any Ctrl-wheel
 * zoom end it. The capture's changed signal drives showCapture.
 */
#include "viewer/viewer_pane.h"

#include "lang/key_table.h"
#include "viewer/current_capture.h"
#include "viewer/picture_box.h"
#include "viewer/scroll_range.h"

#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <cmath>

namespace glanzer {

namespace {

// The angle of one wheel notch, in eighths of a degree.
constexpr int notch = 120;

} // namespace

// The capture is held by reference, so it must outlive the pane.
ViewerPane::ViewerPane(const CurrentCapture& capture, QWidget* parent)
    : QGroupBox(Lang::frenchText(Lang::TextKey::ViewerTab), parent)
    , m_capture(capture) {
    setObjectName(QStringLiteral("viewerPane"));

    m_viewport = new QWidget(this);
    m_viewport->setObjectName(QStringLiteral("viewerViewport"));
    m_viewport->setAutoFillBackground(true);
    m_viewport->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Reached by a click or Tab, it takes the arrow and page keys.
    m_viewport->setFocusPolicy(Qt::StrongFocus);
    // The filter sees the viewport's resizes, to refit and re-range, and its keys.
    m_viewport->installEventFilter(this);
    m_picture = new PictureBox(m_viewport);
    m_picture->setObjectName(QStringLiteral("viewerPicture"));
    m_picture->move(0, 0);
    // Filtering the picture makes the wheel over it go through wheel() too.
    m_picture->installEventFilter(this);
    m_vertical = new QScrollBar(Qt::Vertical, this);
    m_vertical->setObjectName(QStringLiteral("viewerVerticalScroll"));
    m_horizontal = new QScrollBar(Qt::Horizontal, this);
    m_horizontal->setObjectName(QStringLiteral("viewerHorizontalScroll"));
    for (QScrollBar* bar : {m_vertical, m_horizontal}) {
        // The range stays empty until setScrollRanges sees a picture larger than the viewport.
        bar->setRange(0, 0);
        bar->setSingleStep(1);
        // The wheel moves the same steps over the bars as over the picture.
        bar->installEventFilter(this);
        connect(bar, &QScrollBar::valueChanged, this, &ViewerPane::scrolled);
    }

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(0);
    // The first row is left for controls above the picture.
    layout->addWidget(m_viewport, 1, 0);
    layout->addWidget(m_vertical, 1, 1);
    layout->addWidget(m_horizontal, 2, 0);

    connect(m_picture, &PictureBox::clicked, this, &ViewerPane::pictureClicked);
    connect(&m_capture, &CurrentCapture::changed, this, &ViewerPane::showCapture);
}

void ViewerPane::putAbovePicture(QWidget* controls) {
    // The cast relies on the layout being the QGridLayout built in the constructor.
    static_cast<QGridLayout*>(layout())->addWidget(controls, 0, 0, 1, 2);
}

double ViewerPane::zoom() const {
    return m_picture->zoom();
}

void ViewerPane::fitToViewport() {
    m_fit = true;
    const QSize natural = m_picture->picture().deviceIndependentSize().toSize();
    setZoom(ScrollRange::fittingZoom(m_viewport->width(), m_viewport->height(), natural.width(),
                                     natural.height()),
            QPoint());
    emit zoomChanged();
}

void ViewerPane::showActualSize() {
    m_fit = false;
    setZoom(1, QPoint());
    emit zoomChanged();
}

bool ViewerPane::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::Resize:
        if (watched == m_viewport) {
            if (m_fit)
                fitToViewport();
            setScrollRanges();
        }
        break;
    case QEvent::Wheel:
        wheel(static_cast<QWheelEvent*>(event));
        // The wheel is always consumed, so the bars never scroll by their own wheel handling, only
        // by wheel().
        return true;
    case QEvent::KeyPress:
        // Only keys on the viewport are handled; the other keys, and those key() declines, go on
        // as usual.
        if (watched == m_viewport && key(static_cast<QKeyEvent*>(event)->key()))
            return true;
        break;
    default:
        break;
    }
    return QGroupBox::eventFilter(watched, event);
}

void ViewerPane::wheel(QWheelEvent* event) {
    event->accept();
    const QPoint angle = event->angleDelta();
    // A wheel turned sideways, or the wheel with Shift, moves the picture sideways.
    const bool sideways = angle.y() == 0 || (event->modifiers() & Qt::ShiftModifier);
    // Example: a pad sending 40 three times gives 0, 0, then 1 notch, with nothing left over. A
    // turn of -130 gives -1 notch, since division truncates, and a rest of -10.
    m_wheelRest += angle.y() != 0 ? angle.y() : angle.x();
    const int notches = m_wheelRest / notch;
    m_wheelRest -= notches * notch;
    if (notches == 0)
        return;
    if (event->modifiers() & Qt::ControlModifier) {
        m_fit = false;
        // Zooms around the pointer's position in the viewport.
        const QPoint anchor = m_viewport->mapFromGlobal(event->globalPosition().toPoint());
        setZoom(ScrollRange::zoomedBy(zoom(), notches), anchor);
        emit zoomChanged();
        return;
    }
    QScrollBar* bar = sideways ? m_horizontal : m_vertical;
    // Turned away from the user, the wheel shows what lies above (or to the left).
    bar->setValue(bar->value() - notches * bar->singleStep());
}

bool ViewerPane::key(int key) {
    switch (key) {
    case Qt::Key_Up:
        // triggerAction moves by the bar's own single or page step and stays within its range.
        m_vertical->triggerAction(QScrollBar::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        m_vertical->triggerAction(QScrollBar::SliderSingleStepAdd);
        return true;
    case Qt::Key_Left:
        m_horizontal->triggerAction(QScrollBar::SliderSingleStepSub);
        return true;
    case Qt::Key_Right:
        m_horizontal->triggerAction(QScrollBar::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        m_vertical->triggerAction(QScrollBar::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        m_vertical->triggerAction(QScrollBar::SliderPageStepAdd);
        return true;
    default:
        return false;
    }
}

void ViewerPane::setZoom(double zoom, QPoint anchor) {
    const double before = m_picture->zoom();
    // The picture's point under the anchor, in its own pixels.
    const double x = (m_horizontal->value() + anchor.x()) / before;
    const double y = (m_vertical->value() + anchor.y()) / before;
    m_picture->setZoom(zoom);
    // The ranges grow before the values are set, or a larger value would be cut to the old
    // maximum.
    setScrollRanges();
    // Continuing the example: at zoom 2, point 150 lands at 300, so the value becomes 250 and the
    // point stays under the anchor.
    m_horizontal->setValue(int(std::lround(x * zoom)) - anchor.x());
    m_vertical->setValue(int(std::lround(y * zoom)) - anchor.y());
}

void ViewerPane::showCapture() {
    // With no capture the box gets a null image, shows nothing and shrinks to 0 × 0.
    m_picture->setPicture(m_capture.picture().value_or(QImage()));
    // Each capture is seen from its top left corner: fitted when the user asked for it, else
    // at its natural size.
    m_horizontal->setValue(0);
    m_vertical->setValue(0);
    if (m_fit)
        fitToViewport();
    else if (zoom() != 1)
        showActualSize();
    // Still needed when neither zoom call ran, since setPicture has resized the box.
    setScrollRanges();
}

void ViewerPane::setScrollRanges() {
    const ScrollRange::Range vertical = ScrollRange::rangeFor(m_viewport->height(), m_picture->height());
    m_vertical->setMaximum(vertical.maximum);
    m_vertical->setPageStep(vertical.pageStep);
    m_vertical->setSingleStep(vertical.singleStep);
    const ScrollRange::Range horizontal = ScrollRange::rangeFor(m_viewport->width(), m_picture->width());
    m_horizontal->setMaximum(horizontal.maximum);
    m_horizontal->setPageStep(horizontal.pageStep);
    m_horizontal->setSingleStep(horizontal.singleStep);
    // The picture is moved even when no value changed, so its position always matches the bars.
    scrolled();
}

void ViewerPane::scrolled() {
    m_picture->move(-m_horizontal->value(), -m_vertical->value());
}

} // namespace glanzer
