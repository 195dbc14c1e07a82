#pragma once

#include <QString>

namespace glanzer {

// Whether an X display can be reached before Qt tries (Qt aborts when it cannot).
namespace DisplayAccess {

// Empty when the display named by DISPLAY accepts a connection, else the reason it does not.
QString unreachableReason();

// Opens the program's own connection to the display named by DISPLAY, for a run that starts no
// Qt GUI (a capture from the command line that shows no window); the X11 backends use it from
// then on, and it stays open until the process ends. Empty when it opened, else the reason, as
// unreachableReason() gives it.
QString openOwnConnection();

} // namespace DisplayAccess

} // namespace glanzer
