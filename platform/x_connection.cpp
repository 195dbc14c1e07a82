#include "platform/x_connection.h"

#include <QGuiApplication>

namespace glanzer {

namespace XConnection {

namespace {

xcb_connection_t* own = nullptr;

} // namespace

xcb_connection_t* get() {
    // A console application (QCoreApplication), or none, has no display but its own.
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return own;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

void useOwn(xcb_connection_t* connection) {
    own = connection;
}

xcb_window_t root(xcb_connection_t* connection) {
    if (connection == nullptr)
        return 0;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : 0;
}

} // namespace XConnection

} // namespace glanzer
