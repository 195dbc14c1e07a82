#include "capture/key_matcher.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

constexpr int ctrl = 0x11;
constexpr int alt = 0x12;
constexpr int shift = 0x10;
constexpr int f1 = 0x70;
constexpr int f5 = 0x74;
constexpr int f12 = 0x7b;
constexpr int numpad0 = 0x60;
constexpr int numpad3 = 0x63;
constexpr int numpad9 = 0x69;

KeyMatcher::HeldKeys held(const std::set<int>& down) {
    return KeyMatcher::heldKeys([&down](int key) { return down.count(key) != 0; });
}

struct HeldCase {
    const char* name;
    std::set<int> down;
    KeyMatcher::HeldKeys expected;
};

TEST(KeyMatcher, HeldKeysFollowTheReadingOrder) {
    const HeldCase cases[] = {
        {"nothing", {}, {"", "", ""}},
        {"ctrl shift r", {ctrl, shift, 'R'}, {"CTRL", "SHIFT", "R"}},
        {"shift wins over alt", {ctrl, alt, shift, 'R'}, {"CTRL", "SHIFT", "R"}},
        {"alt alone", {alt, 'Q'}, {"", "ALT", "Q"}},
        {"modifiers only", {ctrl, shift}, {"CTRL", "SHIFT", ""}},
        {"f12 read before f1", {f1, f12}, {"", "", "F1"}},
        {"letter over function key", {'R', f5}, {"", "", "R"}},
        {"letter over digit", {'0', 'Z'}, {"", "", "Z"}},
        {"A is read last among letters", {'A', 'Z'}, {"", "", "A"}},
        {"digits in their odd order", {'5', '6'}, {"", "", "6"}},
        {"0 is the last digit", {'9', '0'}, {"", "", "0"}},
        {"keypad digit over letter", {'R', numpad3}, {"", "", "3"}},
        {"keypad 9 is read last", {numpad9, numpad3}, {"", "", "9"}},
        {"keypad 0 is not read", {numpad0}, {"", "", ""}},
        {"arrows and punctuation are not read", {0x25, 0xBA, 0x20}, {"", "", ""}},
    };
    for (const HeldCase& c : cases)
        EXPECT_EQ(held(c.down), c.expected) << c.name;
}

struct MatchCase {
    const char* name;
    std::set<int> down;
    QString combo1, combo2, combo3;
    bool expected;
};

TEST(KeyMatcher, MatchesOnlyTheChosenCombination) {
    const QString C = QStringLiteral("CTRL"), S = QStringLiteral("SHIFT"), A = QStringLiteral("ALT"),
                  R = QStringLiteral("R"), none;
    const MatchCase cases[] = {
        {"ctrl shift r", {ctrl, shift, 'R'}, C, S, R, true},
        {"ctrl alt shift r reads as shift", {ctrl, alt, shift, 'R'}, C, S, R, true},
        {"ctrl r alone", {ctrl, 'R'}, C, S, R, false},
        {"r with a keypad digit", {ctrl, shift, 'R', numpad3}, C, S, R, false},
        {"r with f5", {ctrl, shift, 'R', f5}, C, S, R, true},
        {"empty first modifier with ctrl held", {ctrl, shift, 'R'}, none, S, R, false},
        {"empty first modifier, ctrl up", {shift, 'R'}, none, S, R, true},
        {"alt combination", {ctrl, alt, 'X'}, C, A, QStringLiteral("X"), true},
        {"lower case text never matches", {ctrl, shift, 'R'}, C, S, QStringLiteral("r"), false},
        // A list left without a selection has an empty text: nothing held must not match it.
        {"nothing held, empty key text", {}, none, none, none, false},
        {"modifiers held, empty key text", {ctrl, shift}, C, S, none, false},
        {"key held, empty key text", {ctrl, shift, 'R'}, C, S, none, false},
    };
    for (const MatchCase& c : cases)
        EXPECT_EQ(KeyMatcher::matches(held(c.down), c.combo1, c.combo2, c.combo3), c.expected) << c.name;
}

} // namespace
