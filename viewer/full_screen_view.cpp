#include "viewer/full_screen_view.h"

#include "viewer/fitting.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace glanzer {

FullScreenView::FullScreenView(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::Tool) {
    setObjectName(QStringLiteral("fullScreenView"));
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void FullScreenView::showPicture(const QImage& picture, QScreen* screen) {
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen != nullptr ? screen->geometry() : QRect();
    if (screen != nullptr)
        setScreen(screen);
    setGeometry(area);
    showFullScreen();
    // The keys that close it reach it.
    activateWindow();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    m_canvas = QImage(area.size(), QImage::Format_RGB32);
    m_canvas.fill(palette().color(QPalette::Window));
    const std::optional<Fitting::Placement> placement =
        Fitting::place(picture.width(), picture.height(), area.width(), area.height());
    if (placement && !picture.isNull()) {
        QPainter painter(&m_canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF target(placement->x, placement->y, placement->width, placement->height);
        painter.drawImage(target, picture, QRectF(0, 0, picture.width(), placement->sourceHeight));
    }
    update();
    QApplication::restoreOverrideCursor();
}

void FullScreenView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, m_canvas);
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
