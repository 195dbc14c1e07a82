#pragma once

#include "platform/screen_grab.h"

#include <QImage>

// The only code that turns what the screen shows into pictures. Each call returns a new
// picture that the caller owns; a read that fails gives a null (zero-size) picture.
namespace Module1 {

using WindowId = ScreenGrab::WindowId;

// Wraps grabbed pixels into a picture that owns them. X displays here are TrueColor, so a
// picture never carries a palette.
QImage PictureFromBitmap(ScreenGrab::Bitmap bitmap);

// The rectangle (left, top, width, height) of `window`, measured from its outer top-left
// corner, frame included, as the screen shows it now.
QImage GrabWindowArea(WindowId window, int left, int top, int width, int height);

// The whole root window (every monitor) at its size in device pixels.
QImage GrabScreen();

// The whole root window as GrabScreen gives it, and the same instant kept by the X server, which
// can show it full-screen at once.
struct FrozenScreen {
    QImage picture;
    ScreenGrab::ServerPicture shown;
};
FrozenScreen FreezeScreen();

// Lets the X server ready what FreezeScreen will need, while the program waits anyway.
void PrepareFreeze();

// The window the user works in, with its frame and title bar; null when no window is active.
QImage GrabActiveWindow();

} // namespace Module1
