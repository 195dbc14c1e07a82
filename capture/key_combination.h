#pragma once

#include <Qt>

#include <optional>

namespace glanzer {

// The key combination that starts a capture from anywhere on the desktop: Ctrl or not, Alt or
// Shift or neither, and a letter.
struct KeyCombination {
    // Within Ctrl | Alt, or Ctrl | Shift.
    Qt::KeyboardModifiers modifiers;
    // Qt::Key_A … Qt::Key_Z. None when no letter was chosen: such a combination never matches.
    std::optional<Qt::Key> letter;

    friend bool operator==(const KeyCombination&, const KeyCombination&) = default;
};

} // namespace glanzer
