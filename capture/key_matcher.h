#pragma once

#include "capture/key_combination.h"
#include "platform/key_watch.h"

#include <Qt>

#include <functional>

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

} // namespace KeyMatcher

} // namespace glanzer
