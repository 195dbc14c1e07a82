#pragma once

#include <QImage>
#include <QRect>
#include <QSize>

class QScreen;

namespace glanzer {

// What a screen capture takes: the whole desktop, or the one monitor the user works on.
enum class ScreenExtent { WholeDesktop, MonitorUnderPointer };

namespace MonitorArea {

// The part of `picture`, a picture of the whole `desktop`, that shows `monitor`; `desktop` and
// `monitor` in one coordinate space (the outputs' logical one on Wayland, where the picture may
// hold several pixels to a unit), the answer in the picture's own pixels. Empty when the picture
// is not the desktop's shape, or when the monitor lies outside it.
QRect cut(QSize picture, QRect desktop, QRect monitor);

// The monitor the user works on: the one under the pointer on X11; on Wayland, where the pointer
// cannot be read, the one holding `window`, or the first when there is no window.
QScreen* monitorInUse(const QScreen* window = nullptr);

// The part of `desktopPicture` showing `monitor`; the whole picture when it cannot be told.
QImage part(const QImage& desktopPicture, const QScreen& monitor);

// The part of `desktopPicture` showing the monitor in use (see monitorInUse()).
QImage partInUse(const QImage& desktopPicture, const QScreen* window = nullptr);

} // namespace MonitorArea

} // namespace glanzer
