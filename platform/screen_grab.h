#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>
#include <memory>

// Reading pixels from the screen: the root window, any window's outer rectangle, and the
// window the user is working in. Every call is synchronous and keeps nothing between calls.
//
// A failed read never throws: it gives an empty rectangle, window 0 or a bitmap without pixels.
namespace ScreenGrab {

using WindowId = std::uint32_t;

// Pixels freed by the function that suits the memory they live in (shared segment or heap).
using PixelBuffer = std::unique_ptr<uchar, void (*)(uchar*)>;

// A block of screen pixels in a layout QImage reads directly.
struct Bitmap {
    PixelBuffer pixels{nullptr, nullptr};
    QSize size;
    qsizetype bytesPerLine = 0;
    QImage::Format format = QImage::Format_Invalid;
};

// The root window, which covers every monitor; 0 without an X display.
WindowId rootWindow();

// The window holding the foreground, widened to the window manager's frame around it so the
// title bar is part of it. Without a window manager, the window holding the input focus.
// 0 when no window is active.
WindowId activeWindow();

// A window's outer rectangle (border included) in root coordinates; empty when it cannot be
// read, for instance because the window has just closed.
QRect windowRect(WindowId window);

// The pixels of `area` (root coordinates) as the screen shows them now, windows on top
// included. Parts outside the screen come back black. No pixels when `area` is empty or the
// display cannot be read.
Bitmap grabRootArea(const QRect& area);

} // namespace ScreenGrab
