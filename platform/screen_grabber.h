#pragma once

#include <QImage>
#include <QList>
#include <QRect>
#include <QtGui/qwindowdefs.h>

#include <functional>
#include <memory>

class QObject;

namespace glanzer {

// A picture the display server holds and paints itself as a window's background, so showing a
// full-screen picture costs the program nothing at that moment.
class ShownPicture {
public:
    virtual ~ShownPicture() = default;

    // Makes the picture, dimmed to half its brightness, the background of `window` from its
    // corner; false when it cannot. A picture the screen still shows may leave it until after
    // the window's first paint, which then dims the window where it stands (`dimInPlace`).
    virtual bool setAsBackground(WId window) = 0;
    // Dims `rects` of `window` (device pixels) as the window shows them, when its background is
    // left until after its first paint and nothing has dimmed it yet; true when it did, and
    // `completeBackground` is then due.
    virtual bool dimInPlace(WId /*window*/, const QList<QRect>& /*rects*/) { return false; }
    // Gives `window` the dimmed background left until after its first paint, and has it
    // painted again from it; nothing when none is due.
    virtual void completeBackground(WId /*window*/) {}
    // Shows `rects` of the picture at full brightness on `window` (device pixels).
    virtual void showBright(WId window, const QList<QRect>& rects) = 0;
    // Fills `rects` of `window` (device pixels) with `colour`, drawn straight on the window.
    virtual void fillRects(WId window, const QList<QRect>& rects, QRgb colour) = 0;
    // Draws `image` on `window` with its top left at `at` (device pixels).
    virtual void drawImage(WId window, QPoint at, const QImage& image) = 0;
    // Gives `rects` of `window` back to the dimmed background.
    virtual void clearRects(WId window, const QList<QRect>& rects) = 0;
    // The picture's size in device pixels.
    virtual QSize size() const = 0;
    // The picture's pixels read back from the server; null when they cannot be.
    virtual QImage read() = 0;
};

// The whole screen as a picture, and the same instant held by the display server when it can
// show it (null otherwise: the overlay then paints the picture itself). Where the server holds
// it, the picture may be null until `shown` reads it back: reading a full-screen picture costs
// more than showing it, so it waits until the screen shows it.
struct FrozenScreen {
    QImage picture;
    std::unique_ptr<ShownPicture> shown;
};

// What a grab has to say beyond its picture: why there is none, or that the whole screen was
// taken where one window was asked for.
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
    NotOwnFile,
    WrongSize,
    OutputsChanged,
    PictureFitsNoOutputs,
};

// What a grab reads.
enum class GrabTarget { Screen, ActiveWindow, FrozenScreen };

// A grab's outcome: the picture (null when none could be read), for a frozen screen the same
// instant held by the display server when it can show it, and what the grab has to say.
struct Grabbed {
    QImage picture;
    std::unique_ptr<ShownPicture> shown;
    GrabReport report = GrabReport::Done;
};

// The part of a window's outer rectangle a grab reads, both rectangles in root coordinates. A
// window no larger than the screen is read whole, what of it lies off the screen coming back
// black; a larger one (a window manager lets a window grow far past the screen) is cut to the
// screen, so that no picture of a window outgrows the screen.
QRect windowGrabArea(const QRect& window, const QRect& screen);

// Reading what the screen shows. A read that needs nobody else ends before `grab` returns; one
// the desktop answers (the Screenshot portal) ends later, from the event loop. Either way it is
// told once, to `done`, the same way.
class ScreenGrabber {
public:
    using Done = std::function<void(Grabbed)>;

    virtual ~ScreenGrabber() = default;

    // Reads `target`: the whole screen (every monitor) at its size in device pixels; the window
    // the user works in, with its frame and title bar (null when none is active); or the whole
    // screen for the region overlay. `done` is not called once `receiver` is gone.
    virtual void grab(GrabTarget target, QObject* receiver, Done done) = 0;

    // Lets the display server ready what a frozen screen will need, while the program waits anyway.
    virtual void prepareFreeze() = 0;
    // `picture` handed to the display server to be shown; null when it cannot be.
    virtual std::unique_ptr<ShownPicture> show(const QImage& picture) = 0;
};

// A backend whose every read is over before it returns: each call gives a new picture the
// caller owns, null when the read fails.
class InstantScreenGrabber : public ScreenGrabber {
public:
    virtual QImage grabScreen() = 0;
    virtual QImage grabActiveWindow() = 0;
    virtual FrozenScreen freezeScreen() = 0;

    void grab(GrabTarget target, QObject* receiver, Done done) final;
};

} // namespace glanzer
