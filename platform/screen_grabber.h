#pragma once

#include <QImage>
#include <QList>
#include <QRect>

#include <memory>

class QWidget;

// A picture the display server holds and paints itself as a window's background, so showing a
// full-screen picture costs the program nothing at that moment.
class ShownPicture {
public:
    virtual ~ShownPicture() = default;

    // Makes the picture the background of `window` from its corner; false when it cannot.
    virtual bool setAsBackground(QWidget& window) = 0;
    // Fills `rects` of `window` (device pixels) with solid black, drawn straight on the window.
    virtual void fillRects(QWidget& window, const QList<QRect>& rects) = 0;
    // Gives `rects` of `window` back to the background picture.
    virtual void clearRects(QWidget& window, const QList<QRect>& rects) = 0;
};

// The whole screen as a picture, and the same instant held by the display server when it can
// show it (null otherwise: the overlay then paints the picture itself).
struct FrozenScreen {
    QImage picture;
    std::unique_ptr<ShownPicture> shown;
};

// What the last grab has to say beyond its picture: why there is none, or that the whole screen
// was taken where one window was asked for.
enum class GrabReport {
    Done,
    WholeScreenInstead,
    NoSessionBus,
    NoPortal,
    Cancelled,
    Refused,
    NoAnswer,
    NotLocalFile,
    NotPicture,
    WrongSize,
};

// Reading what the screen shows. Every call returns a new picture the caller owns; a read that
// fails gives a null picture.
class ScreenGrabber {
public:
    virtual ~ScreenGrabber() = default;

    // The whole screen (every monitor) at its size in device pixels.
    virtual QImage grabScreen() = 0;
    // The window the user works in, with its frame and title bar; null when none is active.
    virtual QImage grabActiveWindow() = 0;

    // Lets the display server ready what freezeScreen will need, while the program waits anyway.
    virtual void prepareFreeze() = 0;
    // The whole screen, for the region overlay.
    virtual FrozenScreen freezeScreen() = 0;
    // `picture` handed to the display server to be shown; null when it cannot be.
    virtual std::unique_ptr<ShownPicture> show(const QImage& picture) = 0;

    // About the last grab; a backend that has nothing to say beyond a null picture says Done.
    virtual GrabReport lastReport() const { return GrabReport::Done; }
};
