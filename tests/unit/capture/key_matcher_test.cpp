/*
 * Checks KeyMatcher, which compares the keys held at one moment with a chosen combination and
 * picks the X key symbol to take from other programs. Held keys come as Qt modifiers plus a
 * question asked per X key symbol, answered here from a set. Ctrl must be held exactly as asked. A
 * combination without a letter, or whose key is not a letter, never matches.
 */
#include "capture/key_matcher.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <set>

using namespace glanzer;

namespace {

constexpr Qt::KeyboardModifiers none;
constexpr Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers alt = Qt::AltModifier;
constexpr Qt::KeyboardModifiers shift = Qt::ShiftModifier;

struct MatchCase {
    const char* name;
    Qt::KeyboardModifiers modifiers;
    std::set<KeySymbol> down;
    KeyCombination combination;
    bool expected;
};

TEST(KeyMatcher, MatchesOnlyTheChosenCombination) {
    const KeyCombination ctrlShiftR{ctrl | shift, Qt::Key_R};
    // With Shift held, an Alt held as well goes uncounted: Ctrl+Alt+Shift+R matches Ctrl+Shift+R,
    // while Ctrl+Alt+Shift+X fails Ctrl+Alt+X. Keypad 0 is among the keys that leave a match
    // alone, unlike keypad 3 and 9.
    const MatchCase cases[] = {
        {"ctrl shift r", ctrl | shift, {XK_R}, ctrlShiftR, true},
        {"ctrl alt shift r reads as shift", ctrl | alt | shift, {XK_R}, ctrlShiftR, true},
        {"ctrl r alone", ctrl, {XK_R}, ctrlShiftR, false},
        {"shift r without ctrl", shift, {XK_R}, ctrlShiftR, false},
        {"modifiers only", ctrl | shift, {}, ctrlShiftR, false},
        {"another letter", ctrl | shift, {XK_Q}, ctrlShiftR, false},
        {"no ctrl asked, ctrl held", ctrl | shift, {XK_R}, {shift, Qt::Key_R}, false},
        {"no ctrl asked, ctrl up", shift, {XK_R}, {shift, Qt::Key_R}, true},
        {"alt combination", ctrl | alt, {XK_X}, {ctrl | alt, Qt::Key_X}, true},
        {"alt asked, shift held too", ctrl | alt | shift, {XK_X}, {ctrl | alt, Qt::Key_X}, false},
        {"no modifier asked or held", none, {XK_M}, {none, Qt::Key_M}, true},
        // A letter nearer A, or a keypad digit, takes the letter's place.
        {"r with a", ctrl | shift, {XK_R, XK_A}, ctrlShiftR, false},
        {"r with z", ctrl | shift, {XK_R, XK_Z}, ctrlShiftR, true},
        {"r with keypad 3", ctrl | shift, {XK_R, XK_KP_3}, ctrlShiftR, false},
        {"r with keypad 9", ctrl | shift, {XK_R, XK_KP_9}, ctrlShiftR, false},
        // Other keys never do.
        {"r with keypad 0", ctrl | shift, {XK_R, XK_KP_0}, ctrlShiftR, true},
        {"r with f5", ctrl | shift, {XK_R, XK_F5}, ctrlShiftR, true},
        {"r with a digit", ctrl | shift, {XK_R, XK_0, XK_9}, ctrlShiftR, true},
        {"r with an arrow and punctuation",
         ctrl | shift,
         {XK_R, XK_Left, XK_semicolon, XK_space},
         ctrlShiftR,
         true},
        // A combination whose letter could not be read: nothing held must match it.
        {"no letter, nothing held", none, {}, {none, std::nullopt}, false},
        {"no letter, modifiers held", ctrl | shift, {}, {ctrl | shift, std::nullopt}, false},
        {"no letter, a key held", ctrl | shift, {XK_R}, {ctrl | shift, std::nullopt}, false},
        {"not a letter", none, {XK_F1}, {none, Qt::Key_F1}, false},
    };
    for (const MatchCase& c : cases) {
        // The lambda answers whether a symbol is held by looking it up in the case's down set,
        // captured by reference for this iteration only.
        const KeyMatcher::HeldKeys held{c.modifiers,
                                        [&c](KeySymbol symbol) { return c.down.count(symbol) != 0; }};
        EXPECT_EQ(KeyMatcher::matches(held, c.combination), c.expected) << c.name;
    }
}

TEST(KeyMatcher, OnlyCombinationsWithCtrlOrAltAndALetterAreTakenFromOtherPrograms) {
    struct Case {
        KeyCombination combination;
        std::optional<KeySymbol> taken;
    };
    // A key is taken from other programs only with Ctrl or Alt and a letter from A to Z. Shift
    // alone, or no modifier, is typing, and digit or function keys give nothing. The symbol taken
    // is the letter's X key symbol, such as XK_R for Key_R.
    const Case cases[] = {
        {{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R}, XK_R},
        {{Qt::ControlModifier, Qt::Key_A}, XK_A},
        {{Qt::AltModifier, Qt::Key_Z}, XK_Z},
        {{Qt::ControlModifier | Qt::AltModifier, Qt::Key_M}, XK_M},
        // Typing: a letter alone, or a capital.
        {{Qt::ShiftModifier, Qt::Key_R}, std::nullopt},
        {{{}, Qt::Key_R}, std::nullopt},
        // No letter, or a key that is none.
        {{Qt::ControlModifier | Qt::ShiftModifier, std::nullopt}, std::nullopt},
        {{Qt::ControlModifier, Qt::Key_5}, std::nullopt},
        {{Qt::ControlModifier, Qt::Key_F1}, std::nullopt},
    };
    // On failure the modifiers print as their int and the letter as its key code, or 0 when there
    // is none.
    for (const Case& c : cases)
        EXPECT_EQ(KeyMatcher::symbolToGrab(c.combination), c.taken)
            << int(c.combination.modifiers) << " " << (c.combination.letter ? int(*c.combination.letter) : 0);
}

} // namespace
