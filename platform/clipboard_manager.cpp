/*
 * Reports whether any X client owns the CLIPBOARD_MANAGER selection, using the program's shared X
 * connection; without a connection the answer is no.
 */
#include "platform/clipboard_manager.h"

#include "platform/x_connection.h"

#include <cstring>

namespace glanzer {

namespace ClipboardManager {

bool present() {
    xcb_connection_t* connection = XConnection::get();
    if (connection == nullptr)
        return false;
    static constexpr char name[] = "CLIPBOARD_MANAGER";
    // With only_if_exists set, the atom is not created; if no client ever interned it, no manager
    // can own it.
    const XConnection::Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr));
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return false;
    const XConnection::Reply<xcb_get_selection_owner_reply_t> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr));
    // A failed reply also counts as no manager.
    return owner && owner->owner != XCB_WINDOW_NONE;
}

} // namespace ClipboardManager

} // namespace glanzer
