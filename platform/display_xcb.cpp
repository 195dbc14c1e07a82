/*
 * Tries an xcb connection to the display named by DISPLAY. unreachableReason() closes it again at
 * once, while openOwnConnection() hands it to XConnection for the rest of the process.
 */
#include "platform/display.h"
#include "platform/x_connection.h"

#include <xcb/xcb.h>

#include <memory>

namespace glanzer {

namespace DisplayAccess {

namespace {

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

// The connection, or the reason there is none.
Connection connect(QString& reason) {
    Connection connection(nullptr, &xcb_disconnect);
    // Without DISPLAY, a readable reason is given instead of attempting a connection.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        reason = QStringLiteral("no X display (DISPLAY is not set)");
        return connection;
    }
    connection.reset(xcb_connect(nullptr, nullptr));
    // xcb_connect returns an object even on failure, so the error flag must be checked; reset()
    // then disconnects it.
    if (!connection || xcb_connection_has_error(connection.get()) != 0) {
        reason = QStringLiteral("cannot open the X display \"%1\"").arg(qEnvironmentVariable("DISPLAY"));
        connection.reset();
    }
    return connection;
}

} // namespace

QString unreachableReason() {
    QString reason;
    connect(reason);
    return reason;
}

QString openOwnConnection() {
    QString reason;
    Connection connection = connect(reason);
    if (!connection)
        return reason;
    // release() passes ownership on, so the unique_ptr does not disconnect it here.
    XConnection::useOwn(connection.release());
    return {};
}

} // namespace DisplayAccess

} // namespace glanzer
