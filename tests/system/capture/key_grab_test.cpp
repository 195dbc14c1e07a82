// The key combination taken from the other programs on the tests' X server: held in every lock
// state, shared when another program holds it first (the watch still sees it, and the main
// window says so), and given back.
#include "app/backends.h"
#include "app/main_window.h"
#include "lang/key_table.h"
#include "lang/language_texts.h"
#include "platform/backend_factories.h"
#include "platform/key_watch.h"
#include "platform/settings_store.h"
#include "region_support.h"

#include <QFile>
#include <QStatusBar>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <X11/keysym.h>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace glanzer;

namespace {

using namespace RegionTest;

constexpr uint16_t ctrlShift = XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_SHIFT;

// Another program on a connection of its own, taking keys on the root window.
class OtherProgram {
public:
    OtherProgram()
        : m_connection(xcb_connect(nullptr, nullptr))
        , m_root(xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root) {}
    ~OtherProgram() { xcb_disconnect(m_connection); }
    OtherProgram(const OtherProgram&) = delete;
    OtherProgram& operator=(const OtherProgram&) = delete;

    // The first key that carries `symbol` on its plain level.
    xcb_keycode_t keycodeOf(xcb_keysym_t symbol) {
        const xcb_setup_t* setup = xcb_get_setup(m_connection);
        const int count = setup->max_keycode - setup->min_keycode + 1;
        xcb_get_keyboard_mapping_reply_t* mapping = xcb_get_keyboard_mapping_reply(
            m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, uint8_t(count)),
            nullptr);
        xcb_keycode_t found = 0;
        if (mapping != nullptr) {
            const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(mapping);
            for (int code = 0; code < count && found == 0; ++code)
                if (syms[code * mapping->keysyms_per_keycode] == symbol)
                    found = xcb_keycode_t(setup->min_keycode + code);
        }
        std::free(mapping);
        return found;
    }

    // The modifier bit of the key that carries `symbol`; 0 when none has it.
    uint16_t modifierOf(xcb_keysym_t symbol) {
        const xcb_keycode_t key = keycodeOf(symbol);
        xcb_get_modifier_mapping_reply_t* mapping =
            xcb_get_modifier_mapping_reply(m_connection, xcb_get_modifier_mapping(m_connection), nullptr);
        uint16_t bit = 0;
        if (mapping != nullptr) {
            const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mapping);
            for (int i = 0; i < 8 * mapping->keycodes_per_modifier; ++i)
                if (key != 0 && codes[i] == key)
                    bit = uint16_t(1U << (i / mapping->keycodes_per_modifier));
        }
        std::free(mapping);
        return bit;
    }

    // Whether the server lets this program take `key` with `modifiers`.
    bool grabKey(xcb_keycode_t key, uint16_t modifiers) {
        xcb_generic_error_t* error =
            xcb_request_check(m_connection, xcb_grab_key_checked(m_connection, 0, m_root, modifiers, key,
                                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
        std::free(error);
        return error == nullptr;
    }
    void ungrabKey(xcb_keycode_t key, uint16_t modifiers) {
        xcb_ungrab_key(m_connection, key, m_root, modifiers);
        xcb_flush(m_connection);
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root;
};

TEST(KeyGrab, TheCombinationIsHeldInEveryLockStateAndGivenBack) {
    const std::unique_ptr<KeyWatch> watch = makeX11KeyWatch();
    ASSERT_NE(watch, nullptr);
    OtherProgram other;
    const xcb_keycode_t r = other.keycodeOf(XK_r);
    ASSERT_NE(r, 0);
    const uint16_t numLock = other.modifierOf(XK_Num_Lock);
    ASSERT_NE(numLock, 0) << "the server's keyboard has a Num Lock modifier";
    const std::vector<uint16_t> states = {ctrlShift, ctrlShift | XCB_MOD_MASK_LOCK,
                                          uint16_t(ctrlShift | numLock),
                                          uint16_t(ctrlShift | XCB_MOD_MASK_LOCK | numLock)};

    EXPECT_EQ(watch->grabCombination(Qt::ControlModifier | Qt::ShiftModifier, XK_R), KeyWatch::Grab::Held);
    for (const uint16_t state : states)
        EXPECT_FALSE(other.grabKey(r, state)) << "state " << state << " is left to other programs";
    // Other modifiers are not ours.
    EXPECT_TRUE(other.grabKey(r, XCB_MOD_MASK_CONTROL));
    other.ungrabKey(r, XCB_MOD_MASK_CONTROL);

    // Another combination in its place gives the first back.
    EXPECT_EQ(watch->grabCombination(Qt::ControlModifier | Qt::AltModifier, XK_R), KeyWatch::Grab::Held);
    for (const uint16_t state : states) {
        EXPECT_TRUE(other.grabKey(r, state)) << state;
        other.ungrabKey(r, state);
    }
    EXPECT_EQ(watch->grabCombination(Qt::ControlModifier, std::nullopt), KeyWatch::Grab::None);
    EXPECT_TRUE(other.grabKey(r, XCB_MOD_MASK_CONTROL | other.modifierOf(XK_Alt_L)));
}

TEST(KeyGrab, TakenByAnotherProgramItIsSharedLeavesNoLockStateHeldAndIsStillSeen) {
    const std::unique_ptr<KeyWatch> watch = makeX11KeyWatch();
    ASSERT_NE(watch, nullptr);
    OtherProgram other;
    const xcb_keycode_t r = other.keycodeOf(XK_r);
    ASSERT_TRUE(other.grabKey(r, ctrlShift));

    EXPECT_EQ(watch->grabCombination(Qt::ControlModifier | Qt::ShiftModifier, XK_R), KeyWatch::Grab::Shared);
    EXPECT_TRUE(other.grabKey(r, ctrlShift | XCB_MOD_MASK_LOCK)) << "no lock state is kept half-taken";
    other.ungrabKey(r, ctrlShift | XCB_MOD_MASK_LOCK);

    // The keys go to the other program, and the watch sees them all the same.
    xdotool(args({"keydown", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([&] {
        return watch->isDown(XK_R) && watch->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    }));
    xdotool(args({"keyup", "ctrl+shift+r"}));
    EXPECT_TRUE(waitUntil([&] { return !watch->anyDown(); }));
    other.ungrabKey(r, ctrlShift);
}

TEST(KeyGrab, TheMainWindowSaysWhenTheCombinationAlsoReachesOtherPrograms) {
    QFile::remove(SettingsStore::defaultFilePath());
    for (const bool taken : {false, true}) {
        OtherProgram other;
        const xcb_keycode_t r = other.keycodeOf(XK_r);
        if (taken) {
            ASSERT_TRUE(other.grabKey(r, ctrlShift));
        }
        MainWindow window(createBackends());
        window.load();
        const QString shared = window.texts().text(Lang::TextKey::KeyCombinationShared);
        ASSERT_FALSE(shared.isEmpty());
        EXPECT_EQ(window.statusBar()->currentMessage() == shared, taken) << taken;
        // Ours while the window lives when nobody else had it.
        EXPECT_EQ(other.grabKey(r, ctrlShift), taken) << taken;
        other.ungrabKey(r, ctrlShift);
    }
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
