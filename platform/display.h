#pragma once

#include <QString>

namespace glanzer {

// Whether an X display can be reached before Qt tries (Qt aborts when it cannot).
namespace DisplayAccess {

// Empty when the display named by DISPLAY accepts a connection, else the reason it does not.
QString unreachableReason();

} // namespace DisplayAccess

} // namespace glanzer
