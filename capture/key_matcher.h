#pragma once

#include <QString>

#include <functional>

// The key combination that starts a capture from anywhere on the desktop.
namespace KeyMatcher {

// What the held keys read as: a first modifier ("" or "CTRL"), a second ("", "ALT" or
// "SHIFT") and a key ("F1" … "F12", "0" … "9", "A" … "Z"), each empty when nothing fills it.
struct HeldKeys {
    QString modifier1;
    QString modifier2;
    QString key;

    friend bool operator==(const HeldKeys&, const HeldKeys&) = default;
};

// Reads the held keys through `isDown` (a Windows virtual-key code → whether it is down).
// Keys are read in a fixed order and a later key overwrites an earlier one in the same slot:
// Shift wins over Alt, a letter over a digit or a function key, a keypad digit over a letter.
HeldKeys heldKeys(const std::function<bool(int virtualKey)>& isDown);

// Whether the held keys are the chosen combination (the texts of the three lists, compared
// exactly). With no key held the key text is empty, and an empty key text never matches:
// otherwise a list left without a selection would match every tick with nothing pressed.
bool matches(const HeldKeys& held, const QString& modifier1, const QString& modifier2, const QString& key);

} // namespace KeyMatcher
