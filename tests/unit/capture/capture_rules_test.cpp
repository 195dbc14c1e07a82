#include "capture/capture_steps.h"
#include "capture/key_combination.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using Combination = KeyCombination;
using M1 = KeyCombination::Modifier1;
using M2 = KeyCombination::Modifier2;

TEST(KeyCombination, ListsHoldTheStoredDefaultsCtrlShiftR) {
    EXPECT_EQ(KeyCombination::modifier1Items(), QStringList({"", "CTRL"}));
    EXPECT_EQ(KeyCombination::modifier2Items(), QStringList({"", "ALT", "SHIFT"}));
    EXPECT_EQ(KeyCombination::letterItems().size(), 26);
    const Combination defaults = KeyCombination::fromStored("1", "2", "17");
    EXPECT_EQ(defaults, (Combination{M1::Ctrl, M2::Shift, QChar(u'R')}));
    EXPECT_EQ(defaults.modifier1Text() + defaults.modifier2Text() + defaults.letterText(), "CTRLSHIFTR");
}

TEST(KeyCombination, ListPosition) {
    struct Case {
        const char* stored;
        int count;
        int expected; // -1: no selection
    };
    const Case cases[] = {
        {"0", 2, 0},       {"1", 2, 1},
        {"2", 2, -1},      {"17", 26, 17},
        {"25", 26, 25},    {"26", 26, -1},
        {"-1", 26, -1},    {"abc", 26, -1},
        {"", 26, -1},      {" 3 ", 26, 3},
        {"3x", 26, -1},    {"1.5", 26, -1},
        {"70000", 26, -1}, {"99999999999", 26, -1},
    };
    for (const Case& c : cases) {
        const auto position = KeyCombination::listPosition(QString::fromUtf8(c.stored), c.count);
        EXPECT_EQ(position.value_or(-1), c.expected) << "stored \"" << c.stored << "\"";
    }
}

TEST(KeyCombination, UnreadablePartsAreLeftEmpty) {
    const struct {
        const char *m1, *m2, *letter;
        Combination expected;
    } cases[] = {
        {"0", "1", "0", {M1::None, M2::Alt, QChar(u'A')}},
        {"abc", "-1", "25", {M1::None, M2::None, QChar(u'Z')}},
        {"1", "3", "26", {M1::Ctrl, M2::None, std::nullopt}},
        {"", "", "", {M1::None, M2::None, std::nullopt}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KeyCombination::fromStored(c.m1, c.m2, c.letter), c.expected)
            << c.m1 << "/" << c.m2 << "/" << c.letter;
}

TEST(CaptureSteps, StartAndDelayByKind) {
    using CaptureSteps::Take;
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
        const auto start = CaptureSteps::onStart(c.kind);
        EXPECT_EQ(start.hideWindow, c.hide) << int(c.kind);
        EXPECT_EQ(start.prepareFreeze, c.prepareFreeze) << int(c.kind);
        const auto over = CaptureSteps::onDelayOver(c.kind);
        EXPECT_EQ(over.take, c.take) << int(c.kind);
        EXPECT_EQ(over.showWindow, c.showAfter) << int(c.kind);
    }
}

TEST(CaptureSteps, KeyTick) {
    constexpr int ctrl = 0x11, alt = 0x12, shift = 0x10;
    const Combination ctrlShiftR{M1::Ctrl, M2::Shift, QChar(u'R')};
    const Combination altOnlyA{M1::None, M2::Alt, QChar(u'A')};
    const Combination noLetter{M1::Ctrl, M2::Shift, std::nullopt};
    const struct {
        const char* name;
        std::set<int> down;
        Combination combination;
        bool start, stop;
    } cases[] = {
        {"the combination", {ctrl, shift, 'R'}, ctrlShiftR, true, false},
        {"modifiers without the letter", {ctrl, shift}, ctrlShiftR, false, false},
        {"a modifier too many", {ctrl, shift, 'A'}, altOnlyA, false, false},
        {"alt and a", {alt, 'A'}, altOnlyA, true, false},
        {"another letter", {ctrl, shift, 'Q'}, ctrlShiftR, false, false},
        {"no key: the watch sleeps", {}, ctrlShiftR, false, true},
        // A letter that cannot be read must not make every tick with modifiers held a capture.
        {"no letter never matches", {ctrl, shift}, noLetter, false, false},
        {"no letter, no key", {}, noLetter, false, true},
    };
    for (const auto& c : cases) {
        const auto held = KeyMatcher::heldKeys([&](int key) { return c.down.count(key) != 0; });
        const auto tick = CaptureSteps::onKeyTick(held, !c.down.empty(), c.combination);
        EXPECT_EQ(tick.startCapture, c.start) << c.name;
        EXPECT_EQ(tick.stopWatching, c.stop) << c.name;
    }
}

} // namespace
