#pragma once

#include <QObject>

// Which keys are down anywhere on the desktop, whatever program has the focus.
// Keys are named by their Windows virtual-key codes (0x11 Ctrl, 0x41 'A', 0x70 F1, …), the
// codes the key-combination rules are written in.
class KeyWatch : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the key with this virtual-key code is down (either one of a left/right pair).
    virtual bool isDown(int virtualKey) const = 0;
    // Whether any key at all is down.
    virtual bool anyDown() const = 0;

signals:
    // A key went down anywhere while no key was down.
    void firstKeyPressed();
};
