#pragma once

#include <xcb/xcb.h>

#include <memory>

namespace glanzer {

// The X connection Qt opened for the application, shared by the platform's X11 code. Only the
// platform's own sources include this: nothing outside it sees xcb.
namespace XConnection {

// Qt's connection, or null when the application does not run on an X display (offscreen). In a
// run without Qt's display, the program's own connection once `useOwn` has been given one.
xcb_connection_t* get();

// The connection get() gives where Qt opened none; the caller keeps it open for as long as it
// is used.
void useOwn(xcb_connection_t* connection);

// The first screen's root window, or 0 without a connection.
xcb_window_t root(xcb_connection_t* connection);

// Every xcb reply is malloc'ed and freed with free().
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeDeleter>;

} // namespace XConnection

} // namespace glanzer
