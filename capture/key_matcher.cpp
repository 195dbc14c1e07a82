/*
 * Decides whether the keys held now are the capture combination. Ctrl must agree exactly and the
 * second modifier is compared as one slot. The letter must be down, with no earlier letter and no
 * keypad digit 1 to 9 also held.
 */
#include "capture/key_matcher.h"

#include <X11/keysym.h>

namespace glanzer {

namespace KeyMatcher {

namespace {

// The second modifier as one slot holds it: Shift wins over Alt.
Qt::KeyboardModifiers secondModifier(Qt::KeyboardModifiers modifiers) {
    if (modifiers & Qt::ShiftModifier)
        return Qt::ShiftModifier;
    return modifiers & Qt::AltModifier;
}

} // namespace

std::optional<KeySymbol> letterSymbol(const KeyCombination& combination) {
    if (!combination.letter || *combination.letter < Qt::Key_A || *combination.letter > Qt::Key_Z)
        return std::nullopt;
    // Qt::Key_A to Key_Z share their values with XK_A to XK_Z, so the cast gives the keysym.
    return static_cast<KeySymbol>(*combination.letter);
}

std::optional<KeySymbol> symbolToGrab(const KeyCombination& combination) {
    // Shift with a letter alone gives nothing to grab.
    if (!(combination.modifiers & (Qt::ControlModifier | Qt::AltModifier)))
        return std::nullopt;
    return letterSymbol(combination);
}

bool matches(const HeldKeys& held, const KeyCombination& combination) {
    const std::optional<KeySymbol> symbol = letterSymbol(combination);
    if (!symbol)
        return false;
    if ((held.modifiers & Qt::ControlModifier) != (combination.modifiers & Qt::ControlModifier) ||
        secondModifier(held.modifiers) != secondModifier(combination.modifiers))
        return false;
    const KeySymbol letter = *symbol;
    if (!held.isDown(letter))
        return false;
    // With the letter C, also holding A or B means no match.
    for (KeySymbol before = XK_A; before < letter; ++before)
        if (held.isDown(before))
            return false;
    for (KeySymbol digit = XK_KP_1; digit <= XK_KP_9; ++digit)
        if (held.isDown(digit))
            return false;
    return true;
}

} // namespace KeyMatcher

} // namespace glanzer
