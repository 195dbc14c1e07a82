#pragma once

#include <QString>

namespace glanzer {

// "Version 1.3.0" for major 1, minor 3, revision 0: each number in decimal.
QString versionLine(int major, int minor, int revision);

} // namespace glanzer
