#pragma once

#include "capture/key_combination.h"
#include "platform/key_watch.h"

#include <Qt>

#include <functional>
#include <optional>

namespace glanzer {

// Whether the keys held anywhere on the desktop are the capture's key combination.
namespace KeyMatcher {

// The keys held at one moment: the modifiers, and whether a key that carries a symbol is down.
struct HeldKeys {
    Qt::KeyboardModifiers modifiers;
    std::function<bool(KeySymbol)> isDown;
};

// The combination matches when Ctrl is held exactly as it asks; its second modifier is the one
// held, Shift counting before Alt when both are (Ctrl+Alt+Shift+R is Ctrl+Shift+R); its letter
// is held, and no letter before it in the alphabet nor a keypad digit 1 to 9 is, as either
// would stand in its place. Other keys (digits, function keys, arrows) do not count. A
// combination without a letter never matches.
bool matches(const HeldKeys& held, const KeyCombination& combination);

// The key symbol of the combination's letter (its capital, as Qt's letter keys are); none
// without a letter from A to Z.
std::optional<KeySymbol> letterSymbol(const KeyCombination& combination);

// The letter's key symbol when the combination may be taken from every other program: with Ctrl
// or Alt. A letter alone or with Shift is typing, which no program may lose; none then.
std::optional<KeySymbol> symbolToGrab(const KeyCombination& combination);

} // namespace KeyMatcher

} // namespace glanzer
