#include "platform/display.h"

#include <xcb/xcb.h>

#include <memory>

namespace glanzer {

namespace DisplayAccess {

QString unreachableReason() {
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return QStringLiteral("no X display (DISPLAY is not set)");
    const std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
        xcb_connect(nullptr, nullptr), &xcb_disconnect);
    if (!connection || xcb_connection_has_error(connection.get()) != 0)
        return QStringLiteral("cannot open the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
    return {};
}

} // namespace DisplayAccess

} // namespace glanzer
