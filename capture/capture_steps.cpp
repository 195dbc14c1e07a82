/*
 * Turns each capture event into a plain decision. A start is dropped while a grab is open;
 * otherwise it hides the window, and for a region it also readies the freeze. The delay's end
 * picks what to take, and a key tick compares the held keys with the combination.
 */
#include "capture/capture_steps.h"

namespace glanzer {

namespace CaptureSteps {

Start onStart(CaptureKind kind, bool grabUnderWay) {
    if (grabUnderWay)
        return {.ignore = true};
    switch (kind) {
    case CaptureKind::Screen:
    case CaptureKind::ActiveWindow:
        return {.hideWindow = true, .prepareFreeze = false};
    case CaptureKind::Region:
        return {.hideWindow = true, .prepareFreeze = true};
    case CaptureKind::Scanner:
        // A scanner start neither hides the window nor prepares a freeze: it returns the default
        // Start.
        break;
    }
    return {};
}

DelayOver onDelayOver(CaptureKind kind) {
    switch (kind) {
    case CaptureKind::Screen:
        return {Take::Screen, true};
    case CaptureKind::ActiveWindow:
        return {Take::ActiveWindow, true};
    case CaptureKind::Region:
        return {Take::RegionOverlay, false};
    case CaptureKind::Scanner:
        break;
    }
    return {Take::ScannerPage, true};
}

KeyTick onKeyTick(const KeyMatcher::HeldKeys& held, bool anyKeyDown, const KeyCombination& combination) {
    return {.startCapture = KeyMatcher::matches(held, combination), .stopWatching = !anyKeyDown};
}

} // namespace CaptureSteps

} // namespace glanzer
