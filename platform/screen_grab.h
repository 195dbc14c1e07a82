#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <cstdint>
#include <memory>

// Reading pixels from the screen: the root window, any window's outer rectangle, and the
// window the user is working in. Every call is synchronous; only the memory shared with the X
// server for reading is kept from one call to the next.
//
// A failed read never throws: it gives an empty rectangle, window 0 or a bitmap without pixels.
namespace ScreenGrab {

using WindowId = std::uint32_t;

// Pixels and the function that frees them.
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

// The whole root window, every monitor, at its current size.
Bitmap grabRoot();

// A picture held by the X server and shown as a window's background: the server paints it
// itself whenever the window needs it, so showing a full-screen picture costs the program
// nothing and no pixels travel to the server at that moment. Freed with the object.
class ServerPicture {
public:
    ServerPicture() = default;
    ServerPicture(ServerPicture&& other) noexcept;
    ServerPicture& operator=(ServerPicture&& other) noexcept;
    ~ServerPicture();

    // Readies the server's memory for copyOfRoot without waiting for it: the first copy in that
    // memory costs the server far more than the ones after. Meant for a wait that comes before
    // the copy anyway; does nothing once the memory is there.
    static void prepareCopyOfRoot();

    // A copy of the whole root window as it is now, and in `pixels` the same copy read back,
    // so both hold the very same instant. None, and no pixels, when the display cannot be read.
    // The server's memory for it is kept from one call to the next (a fresh block of that size
    // costs the server far more than the copy), so each call overwrites what the last one gave.
    static ServerPicture copyOfRoot(Bitmap& pixels);

    // `image` handed to the server; none without an X display or in an unknown pixel layout.
    static ServerPicture fromImage(const QImage& image);

    bool isNull() const { return m_pixmap == 0; }

    // Makes the picture the background of `window` from its corner; false when it cannot.
    bool setAsBackground(WindowId window) const;

private:
    ServerPicture(std::uint32_t pixmap, bool owned)
        : m_pixmap(pixmap)
        , m_owned(owned) {}
    std::uint32_t m_pixmap = 0;
    bool m_owned = false;
};

// Fills `rects` of `window` (window pixels) with solid black, drawn straight on the window.
void fillRects(WindowId window, const QList<QRect>& rects);

// Gives `rects` of `window` back to its background picture.
void clearRects(WindowId window, const QList<QRect>& rects);

} // namespace ScreenGrab
