#include "platform/backend_factories.h"
#include "platform/key_watch.h"
#include "platform/x_connection.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <X11/keysym.h>

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <optional>
#include <unordered_map>
#include <vector>

namespace glanzer {

namespace {

using XConnection::Reply;

// Asks the server for every key press and release, whatever window has the focus. Gives the
// events' extension opcode; none when the server has no XInput 2 or refuses.
std::optional<std::uint8_t> selectRawKeys(xcb_connection_t* c, xcb_window_t root) {
    const xcb_query_extension_reply_t* input = xcb_get_extension_data(c, &xcb_input_id);
    if (input == nullptr || input->present == 0)
        return std::nullopt;
    // Qt has already agreed an XInput version above 2.1 on this connection, so raw events
    // come from the master keyboard whatever window has the focus. Selecting them for the
    // master devices leaves Qt's own selection (made for all devices) as it is.
    struct {
        xcb_input_event_mask_t header;
        uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1},
                XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE};
    const Reply<xcb_generic_error_t> error(
        xcb_request_check(c, xcb_input_xi_select_events_checked(c, root, 1, &selection.header)));
    if (error)
        return std::nullopt;
    return input->major_opcode;
}

// The server reports every key press and release (XInput 2 raw events on the root window);
// they keep a local table, so asking costs nothing and nothing runs while no key is down.
class X11KeyWatch final : public KeyWatch, public QAbstractNativeEventFilter {
public:
    // Watches the raw key events already selected on `c`, coming as extension `inputOpcode`.
    X11KeyWatch(xcb_connection_t* c, xcb_window_t root, std::uint8_t inputOpcode)
        : m_connection(c)
        , m_root(root)
        , m_inputOpcode(inputOpcode) {
        readKeyboardMapping();
        // Keys already held when we start.
        const Reply<xcb_query_keymap_reply_t> keymap(xcb_query_keymap_reply(c, xcb_query_keymap(c), nullptr));
        if (keymap)
            for (size_t code = 0; code < 256; ++code)
                m_down[code] = ((keymap->keys[code / 8] >> (code % 8)) & 1) != 0;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~X11KeyWatch() override {
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeNativeEventFilter(this);
        // Without the connection (the application is ending) the server let the grabs go with it.
        if (XConnection::get() == m_connection) {
            releaseGrabs();
            xcb_flush(m_connection);
        }
    }

    Grab grabCombination(Qt::KeyboardModifiers modifiers, std::optional<KeySymbol> letter) override {
        m_wanted = {modifiers, letter};
        return applyGrab();
    }

    Qt::KeyboardModifiers modifiers() const override {
        Qt::KeyboardModifiers held;
        if (isDown(XK_Control_L) || isDown(XK_Control_R))
            held |= Qt::ControlModifier;
        if (isDown(XK_Alt_L) || isDown(XK_Alt_R))
            held |= Qt::AltModifier;
        if (isDown(XK_Shift_L) || isDown(XK_Shift_R))
            held |= Qt::ShiftModifier;
        return held;
    }

    bool isDown(KeySymbol symbol) const override {
        const auto codes = m_keycodesOf.find(symbol);
        return codes != m_keycodesOf.end() && (codes->second & m_down).any();
    }

    bool anyDown() const override { return m_down.any(); }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        const uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            readKeyboardMapping();
            // The letter may now lie on another key.
            if (m_wanted.letter)
                applyGrab();
            return false;
        }
        // While the grabbed combination holds the keyboard, the server sends its raw events to
        // no other client's selection but ours either: every key goes to the root window as a
        // plain event instead, which no window of Qt's is the target of.
        if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
            const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
            if (key->event != m_root)
                return false;
            setDown(key->detail, type == XCB_KEY_PRESS);
            return true;
        }
        if (type != XCB_GE_GENERIC)
            return false;
        const auto* generic = static_cast<const xcb_ge_generic_event_t*>(message);
        if (generic->extension != m_inputOpcode || (generic->event_type != XCB_INPUT_RAW_KEY_PRESS &&
                                                    generic->event_type != XCB_INPUT_RAW_KEY_RELEASE))
            return false;
        const auto* raw = static_cast<const xcb_input_raw_key_press_event_t*>(message);
        setDown(raw->detail & 0xff, generic->event_type == XCB_INPUT_RAW_KEY_PRESS);
        return true;
    }

private:
    struct Wanted {
        Qt::KeyboardModifiers modifiers;
        std::optional<KeySymbol> letter;
    };
    struct Taken {
        xcb_keycode_t key;
        uint16_t modifiers;
    };

    // The modifier bits of the keys that carry `symbols`, as the server's modifier mapping says.
    uint16_t modifierBitsOf(std::initializer_list<KeySymbol> symbols) const {
        const Reply<xcb_get_modifier_mapping_reply_t> mapping(
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr));
        if (!mapping)
            return 0;
        const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping.get());
        const int perModifier = mapping->keycodes_per_modifier;
        uint16_t bits = 0;
        for (int modifier = 0; modifier < 8; ++modifier)
            for (int i = 0; i < perModifier; ++i)
                for (const KeySymbol symbol : symbols)
                    if (const auto keys = m_keycodesOf.find(symbol);
                        keys != m_keycodesOf.end() && codes[modifier * perModifier + i] != 0 &&
                        keys->second.test(codes[modifier * perModifier + i]))
                        bits |= uint16_t(1U << modifier);
        return bits;
    }

    Grab applyGrab() {
        releaseGrabs();
        const auto keys = m_wanted.letter ? m_keycodesOf.find(*m_wanted.letter) : m_keycodesOf.end();
        if (keys == m_keycodesOf.end()) {
            syncWithServer();
            return Grab::None;
        }
        uint16_t held = 0;
        if (m_wanted.modifiers & Qt::ControlModifier)
            held |= XCB_MOD_MASK_CONTROL;
        if (m_wanted.modifiers & Qt::ShiftModifier)
            held |= XCB_MOD_MASK_SHIFT;
        if (m_wanted.modifiers & Qt::AltModifier)
            held |=
                modifierBitsOf({XK_Alt_L, XK_Alt_R}) & ~uint16_t(XCB_MOD_MASK_SHIFT | XCB_MOD_MASK_CONTROL);
        // Caps Lock and Num Lock each turn the modifier state into another one the grab must name.
        const uint16_t numLock = modifierBitsOf({XK_Num_Lock});
        const uint16_t locks[] = {0, XCB_MOD_MASK_LOCK, numLock, uint16_t(XCB_MOD_MASK_LOCK | numLock)};
        std::vector<xcb_void_cookie_t> requests;
        for (size_t code = 0; code < 256; ++code) {
            if (!keys->second.test(code))
                continue;
            for (const uint16_t lock : locks) {
                const Taken taken{static_cast<xcb_keycode_t>(code), uint16_t(held | lock)};
                if (std::any_of(m_taken.begin(), m_taken.end(), [&taken](const Taken& t) {
                        return t.key == taken.key && t.modifiers == taken.modifiers;
                    }))
                    continue;
                m_taken.push_back(taken);
                requests.push_back(xcb_grab_key_checked(m_connection, 0, m_root, taken.modifiers, taken.key,
                                                        XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
            }
        }
        bool refused = false;
        for (const xcb_void_cookie_t request : requests)
            // Refused (BadAccess) when another client holds that key with those modifiers.
            if (const Reply<xcb_generic_error_t> error(xcb_request_check(m_connection, request)); error)
                refused = true;
        if (refused) {
            // Our grabs alone would take the combination from some lock states and not others.
            releaseGrabs();
            syncWithServer();
            return Grab::Shared;
        }
        return Grab::Held;
    }

    // Gives back every key taken; a key another client holds is not touched, as only our own
    // grabs are ungrabbed.
    void releaseGrabs() {
        for (const Taken& taken : m_taken)
            xcb_ungrab_key(m_connection, taken.key, m_root, taken.modifiers);
        m_taken.clear();
    }

    // Returns once the server has carried out every request sent so far: what grabCombination
    // reports is then in force for every other program.
    void syncWithServer() {
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

    void setDown(size_t keycode, bool down) {
        const bool wasIdle = m_down.none();
        m_down[keycode] = down;
        if (wasIdle && m_down.any())
            emit firstKeyPressed();
    }

    void readKeyboardMapping() {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const uint8_t first = setup->min_keycode;
        const uint8_t count = static_cast<uint8_t>(setup->max_keycode - first + 1);
        const Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, first, count), nullptr));
        if (!mapping)
            return;
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        const int codes = xcb_get_keyboard_mapping_keysyms_length(mapping.get()) / std::max(perCode, 1);
        m_keycodesOf.clear();
        for (int code = 0; code < codes; ++code)
            // The first group's plain and shifted levels: where a layout puts the key's own
            // symbol (digits are shifted on French keyboards).
            for (int level = 0; level < std::min(perCode, 2); ++level)
                if (const xcb_keysym_t symbol = syms[code * perCode + level]; symbol != XCB_NO_SYMBOL)
                    m_keycodesOf[symbol].set(static_cast<size_t>(first + code));
    }

    xcb_connection_t* m_connection;
    xcb_window_t m_root;
    std::uint8_t m_inputOpcode;
    Wanted m_wanted;
    std::vector<Taken> m_taken;
    std::bitset<256> m_down; // by keycode
    std::unordered_map<KeySymbol, std::bitset<256>> m_keycodesOf;
};

} // namespace

std::unique_ptr<KeyWatch> makeX11KeyWatch() {
    xcb_connection_t* c = XConnection::get();
    const xcb_window_t root = XConnection::root(c);
    if (root == 0)
        return nullptr;
    const std::optional<std::uint8_t> inputOpcode = selectRawKeys(c, root);
    if (!inputOpcode)
        return nullptr;
    return std::make_unique<X11KeyWatch>(c, root, *inputOpcode);
}

} // namespace glanzer
