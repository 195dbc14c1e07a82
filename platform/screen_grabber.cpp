/*
 * Clips a window's rectangle for grabbing, and has an instant backend answer each grab target by
 * calling `done` once, before `grab` returns, with report Done; `receiver` is never used.
 */
#include "platform/screen_grabber.h"

#include <utility>

namespace glanzer {

QRect windowGrabArea(const QRect& window, const QRect& screen) {
    // Both sides must fit: a 2500x600 window on a 1920x1080 screen is cut to it.
    if (window.width() <= screen.width() && window.height() <= screen.height())
        return window;
    return window & screen;
}

void InstantScreenGrabber::grab(GrabTarget target, QObject*, Done done) {
    switch (target) {
    case GrabTarget::Screen:
        done({grabScreen(), nullptr, GrabReport::Done});
        return;
    case GrabTarget::ActiveWindow:
        done({grabActiveWindow(), nullptr, GrabReport::Done});
        return;
    case GrabTarget::FrozenScreen: {
        FrozenScreen frozen = freezeScreen();
        done({std::move(frozen.picture), std::move(frozen.shown), GrabReport::Done});
        return;
    }
    }
}

} // namespace glanzer
