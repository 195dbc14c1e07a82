#include "platform/x_connection.h"

#include <QGuiApplication>

namespace glanzer {

namespace XConnection {

xcb_connection_t* get() {
    // A console application (QCoreApplication) has no display at all.
    const auto* app = qobject_cast<const QGuiApplication*>(QCoreApplication::instance());
    if (app == nullptr)
        return nullptr;
    const auto* x11 = app->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->connection() : nullptr;
}

xcb_window_t root(xcb_connection_t* connection) {
    if (connection == nullptr)
        return 0;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    return screens.rem > 0 ? screens.data->root : 0;
}

} // namespace XConnection

} // namespace glanzer
