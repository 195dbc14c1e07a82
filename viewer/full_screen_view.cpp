/*
 * Builds a frameless top-level window that covers one screen and paints the capture at the
 * placement that Fitting computes. The view is freed on close, and any mouse release or key press
 * closes it. showPicture stores the picture and its placement, then shows the window; paintEvent
 * reads only those two members.
 */
#include "viewer/full_screen_view.h"

#include "viewer/fitting.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

namespace glanzer {

FullScreenView::FullScreenView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("fullScreenView"));
    // Closing deletes the widget, so a closed view is not shown again.
    setAttribute(Qt::WA_DeleteOnClose);
    // paintEvent fills every exposed rectangle itself, so Qt does not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FullScreenView::showPicture(const QImage& picture, QScreen* screen) {
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    // With no screen at all, the area is an empty rectangle and the picture is placed on a 0 × 0
    // view.
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    if (screen != nullptr)
        setScreen(screen);
    // Painted from the picture itself, only where the screen needs it: nothing scales the whole
    // capture before the view shows.
    m_picture = picture;
    m_placement = Fitting::place(picture.width(), picture.height(), area.width(), area.height());
    setGeometry(area);
    showFullScreen();
    // The keys that close it reach it.
    activateWindow();
}

void FullScreenView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // The fill comes before the early return, so a view with no placement shows the window colour.
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!m_placement || m_picture.isNull())
        return;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(m_placement->x, m_placement->y, m_placement->width, m_placement->height);
    // The source keeps the picture's full width but reads only sourceHeight rows, the rounded
    // height that place used.
    painter.drawImage(target, m_picture, QRectF(0, 0, m_picture.width(), m_placement->sourceHeight));
}

void FullScreenView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    close();
}

void FullScreenView::keyPressEvent(QKeyEvent* event) {
    event->accept();
    close();
}

} // namespace glanzer
