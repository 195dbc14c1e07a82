#pragma once

#include "capture/capture_kind.h"
#include "capture/key_combination.h"
#include "capture/key_matcher.h"

namespace glanzer {

// The decisions of the capture sequence, one per event, free of any timer or window.
namespace CaptureSteps {

// When a capture is asked for.
struct Start {
    // A grab the desktop has not answered yet is this capture: a second one would clear the
    // picture it is about to give and leave two requests open at the desktop.
    bool ignore = false;
    bool hideWindow = false;    // the main window gets out of the picture during the delay
    bool prepareFreeze = false; // the display server readies the frozen screen meanwhile
};
Start onStart(CaptureKind kind, bool grabUnderWay);

// When the delay is over.
enum class Take { Screen, ActiveWindow, RegionOverlay, ScannerPage };
struct DelayOver {
    Take take = Take::Screen;
    // The main window comes back at once; after a region it comes back with the crop.
    bool showWindow = false;
};
DelayOver onDelayOver(CaptureKind kind);

// On each tick of the key watch, from the keys held now.
struct KeyTick {
    bool startCapture = false; // the held keys are the combination
    bool stopWatching = false; // no key is down any more: nothing can match until one goes down
};
KeyTick onKeyTick(const KeyMatcher::HeldKeys& held, bool anyKeyDown, const KeyCombination& combination);

} // namespace CaptureSteps

} // namespace glanzer
