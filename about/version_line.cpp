/*
 * Formats the About box's version line from three decimal numbers.
 */
#include "about/version_line.h"

namespace glanzer {

QString versionLine(int major, int minor, int revision) {
    return QStringLiteral("Version %1.%2.%3").arg(major).arg(minor).arg(revision);
}

} // namespace glanzer
