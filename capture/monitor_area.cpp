/*
 * Finds the monitor the user works on and cuts its part out of a picture of the whole desktop.
 * cut() scales the monitor's rectangle from desktop coordinates into the picture's pixels. part()
 * builds the desktop rectangle (all screens' places joined on Wayland, the picture's own size on
 * X11) and falls back to the whole picture when cut() gives nothing. partInUse() chains
 * monitorInUse() and part().
 */
#include "capture/monitor_area.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

#include <cmath>

namespace glanzer {

namespace MonitorArea {

QRect cut(QSize picture, QRect desktop, QRect monitor) {
    if (picture.isEmpty() || desktop.isEmpty() || monitor.isEmpty())
        return {};
    const double scaleX = double(picture.width()) / desktop.width();
    const double scaleY = double(picture.height()) / desktop.height();
    // One scale both ways, up to the rounding of a fractional one.
    if (std::abs(desktop.height() * scaleX - picture.height()) >= 1.0)
        return {};
    const auto edge = [](int from, int origin, double scale) {
        return int(std::lround((double(from) - origin) * scale));
    };
    // Example: a 3840×2160 picture of a 1920×1080 desktop scales by 2, so a monitor at 960, 0 of
    // 960×1080 gives left 1920, right 3840 and bottom 2160.
    const int left = edge(monitor.left(), desktop.left(), scaleX);
    const int top = edge(monitor.top(), desktop.top(), scaleY);
    const int right = edge(monitor.left() + monitor.width(), desktop.left(), scaleX);
    const int bottom = edge(monitor.top() + monitor.height(), desktop.top(), scaleY);
    // QRect's bottom right corner is inclusive, hence the minus one; intersecting with the picture
    // drops any part of the monitor outside it.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1)).intersected(QRect(QPoint(0, 0), picture));
}

namespace {

bool onWayland() {
    return QGuiApplication::platformName().startsWith(u"wayland");
}

// Where a monitor lies in the coordinates the desktop's picture is cut by. On X11 the picture
// is the root window in device pixels, and Qt keeps a screen's corner in them.
QRect placeOf(const QScreen& screen) {
    const QRect geometry = screen.geometry();
    if (onWayland())
        return geometry;
    const qreal ratio = screen.devicePixelRatio();
    return QRect(geometry.topLeft(), QSize(int(std::lround(geometry.width() * ratio)),
                                           int(std::lround(geometry.height() * ratio))));
}

} // namespace

QScreen* monitorInUse(const QScreen* window) {
    if (onWayland()) {
        if (window != nullptr)
            return const_cast<QScreen*>(window);
        // QList::value() gives null when there are no screens.
        return QGuiApplication::screens().value(0);
    }
    // screenAt() is null when the pointer lies on no screen, so the primary screen is used
    // instead.
    if (QScreen* underPointer = QGuiApplication::screenAt(QCursor::pos()))
        return underPointer;
    return QGuiApplication::primaryScreen();
}

QImage part(const QImage& desktopPicture, const QScreen& monitor) {
    QRect desktop;
    if (onWayland()) {
        for (const QScreen* screen : QGuiApplication::screens())
            desktop |= placeOf(*screen);
    } else {
        desktop = QRect(QPoint(0, 0), desktopPicture.size());
    }
    const QRect area = cut(desktopPicture.size(), desktop, placeOf(monitor));
    // An empty area means the monitor could not be placed, and the whole picture is returned
    // instead.
    return area.isEmpty() ? desktopPicture : desktopPicture.copy(area);
}

QImage partInUse(const QImage& desktopPicture, const QScreen* window) {
    const QScreen* monitor = monitorInUse(window);
    return monitor == nullptr || desktopPicture.isNull() ? desktopPicture : part(desktopPicture, *monitor);
}

} // namespace MonitorArea

} // namespace glanzer
