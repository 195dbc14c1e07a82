/*
 * Checks CaptureSteps, which decides each step of a capture as plain values. onStart says whether
 * to hide the window and prepare the freeze. onDelayOver says which picture to take and whether to
 * show the window again. onKeyTick says whether held keys start a capture or end the key watch.
 * onStart's second argument marks a picture already being taken, and then the start is ignored.
 */
#include "capture/capture_steps.h"
#include "capture/key_combination.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <set>

using namespace glanzer;

namespace {

constexpr Qt::KeyboardModifiers none;
constexpr Qt::KeyboardModifiers ctrlShift = Qt::ControlModifier | Qt::ShiftModifier;

TEST(CaptureSteps, StartAndDelayByKind) {
    using CaptureSteps::Take;
    // Only a region prepares a freeze, and only the scanner leaves the window shown at the start.
    const struct {
        CaptureKind kind;
        bool hide, prepareFreeze;
        Take take;
        bool showAfter;
    } cases[] = {
        {CaptureKind::Screen, true, false, Take::Screen, true},
        {CaptureKind::ActiveWindow, true, false, Take::ActiveWindow, true},
        // The window comes back with the crop, not when the overlay opens.
        {CaptureKind::Region, true, true, Take::RegionOverlay, false},
        // The scanner's dialogs belong to the window: it stays.
        {CaptureKind::Scanner, false, false, Take::ScannerPage, true},
    };
    for (const auto& c : cases) {
        const auto start = CaptureSteps::onStart(c.kind, false);
        EXPECT_FALSE(start.ignore) << int(c.kind);
        EXPECT_EQ(start.hideWindow, c.hide) << int(c.kind);
        EXPECT_EQ(start.prepareFreeze, c.prepareFreeze) << int(c.kind);
        const auto over = CaptureSteps::onDelayOver(c.kind);
        EXPECT_EQ(over.take, c.take) << int(c.kind);
        EXPECT_EQ(over.showWindow, c.showAfter) << int(c.kind);
    }
}

TEST(CaptureSteps, AStartWhileTheDesktopTakesThePictureChangesNothing) {
    for (const CaptureKind kind :
         {CaptureKind::Screen, CaptureKind::ActiveWindow, CaptureKind::Region, CaptureKind::Scanner}) {
        // true says the desktop is still taking a picture; each kind is then ignored, and nothing
        // is hidden or prepared.
        const auto start = CaptureSteps::onStart(kind, true);
        EXPECT_TRUE(start.ignore) << int(kind);
        EXPECT_FALSE(start.hideWindow || start.prepareFreeze) << int(kind);
    }
}

TEST(CaptureSteps, KeyTick) {
    const KeyCombination ctrlShiftR{ctrlShift, Qt::Key_R};
    const KeyCombination altOnlyA{Qt::AltModifier, Qt::Key_A};
    const KeyCombination noLetter{ctrlShift, std::nullopt};
    const struct {
        const char* name;
        Qt::KeyboardModifiers modifiers;
        std::set<KeySymbol> down;
        KeyCombination combination;
        bool start, stop;
    } cases[] = {
        {"the combination", ctrlShift, {XK_R}, ctrlShiftR, true, false},
        {"modifiers without the letter", ctrlShift, {}, ctrlShiftR, false, false},
        {"a modifier too many", ctrlShift, {XK_A}, altOnlyA, false, false},
        {"alt and a", Qt::AltModifier, {XK_A}, altOnlyA, true, false},
        {"another letter", ctrlShift, {XK_Q}, ctrlShiftR, false, false},
        {"no key: the watch sleeps", none, {}, ctrlShiftR, false, true},
        // A letter that cannot be read must not make every tick with modifiers held a capture.
        {"no letter never matches", ctrlShift, {}, noLetter, false, false},
        {"no letter, no key", none, {}, noLetter, false, true},
    };
    for (const auto& c : cases) {
        const KeyMatcher::HeldKeys held{c.modifiers,
                                        [&](KeySymbol symbol) { return c.down.count(symbol) != 0; }};
        // anyDown is worked out apart from held: any symbol in the set or any modifier. In the
        // cases, stopWatching is true only when it is false.
        const bool anyDown = !c.down.empty() || c.modifiers != none;
        // A tick starts a capture only where the held keys match the combination, so a combination
        // without a letter never starts one.
        const auto tick = CaptureSteps::onKeyTick(held, anyDown, c.combination);
        EXPECT_EQ(tick.startCapture, c.start) << c.name;
        EXPECT_EQ(tick.stopWatching, c.stop) << c.name;
    }
}

} // namespace
