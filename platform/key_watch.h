#pragma once

#include <QObject>

#include <cstdint>
#include <optional>

namespace glanzer {

// A key symbol as the X keyboard protocol numbers it (X11/keysym.h): XK_A, XK_KP_1, XK_F5….
using KeySymbol = std::uint32_t;

// Which keys are down anywhere on the desktop, whatever program has the focus.
class KeyWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Ctrl, Alt and Shift, each when either key of its pair is down.
    virtual Qt::KeyboardModifiers modifiers() const = 0;
    // Whether a key that carries `symbol` is down: on the first group's plain or shifted level,
    // where a layout puts a key's own symbol (capitals, and digits on French keyboards).
    virtual bool isDown(KeySymbol symbol) const = 0;
    // Whether any key at all is down.
    virtual bool anyDown() const = 0;

    // What became of a combination taken from the other programs.
    enum class Grab {
        None,   // nothing taken: no letter, or this desktop cannot take keys
        Held,   // pressed, the combination reaches no other program
        Shared, // another program holds it already: it reaches that program too
    };
    // Takes `modifiers` (Ctrl, Alt, Shift) with the key carrying `letter` from every other
    // program, whatever the state of Caps Lock and Num Lock, in place of the one taken before;
    // the watch still sees it. None for no letter lets the last one go.
    virtual Grab grabCombination(Qt::KeyboardModifiers modifiers, std::optional<KeySymbol> letter) {
        Q_UNUSED(modifiers);
        Q_UNUSED(letter);
        return Grab::None;
    }

signals:
    // A key went down anywhere while no key was down.
    void firstKeyPressed();
};

} // namespace glanzer
