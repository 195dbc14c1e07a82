#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

#include <array>
#include <bitset>
#include <cstdint>

struct xcb_connection_t;

// Which keys are down anywhere on the desktop, whatever program has the focus.
//
// The server reports every key press and release (XInput 2 raw events on the root window);
// they keep a local table, so asking costs nothing and nothing runs while no key is down.
// Keys are named by their Windows virtual-key codes (0x11 Ctrl, 0x41 'A', 0x70 F1, …).
class SystemKeys : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    explicit SystemKeys(QObject* parent = nullptr);
    ~SystemKeys() override;

    // False when the display gives no system-wide key events (no X display, no XInput 2):
    // no key ever reads as down then.
    bool isWatching() const { return m_connection != nullptr; }

    // Whether the key with this virtual-key code is down (either one of a left/right pair).
    bool isDown(int virtualKey) const;
    // Whether any key at all is down.
    bool anyDown() const { return m_down.any(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

signals:
    // A key went down anywhere while no key was down.
    void firstKeyPressed();

private:
    void readKeyboardMapping();

    xcb_connection_t* m_connection = nullptr;
    std::uint8_t m_inputOpcode = 0;
    std::bitset<256> m_down;                             // by keycode
    std::array<std::bitset<256>, 256> m_keycodesOfKey{}; // by virtual-key code
};
