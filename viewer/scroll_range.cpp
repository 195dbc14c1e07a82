/*
 * Pure helpers that turn viewport and picture sizes into scroll bar ranges and zoom values.
 */
#include "viewer/scroll_range.h"

#include <algorithm>
#include <cmath>

namespace glanzer {

namespace ScrollRange {

Range rangeFor(int viewport, int picture) {
    const int shown = std::max(viewport, 0);
    // Example: a viewport of 300 and a picture of 1000 give a maximum of 700, a page of 300 and a
    // step of 30. A viewport of 5 still steps by 1.
    return {std::max(picture - shown, 0), shown, std::max(shown / 10, 1)};
}

double zoomedBy(double zoom, int notches) {
    return std::clamp(zoom * std::pow(notchFactor, notches), leastZoom, greatestZoom);
}

double fittingZoom(int viewportWidth, int viewportHeight, int pictureWidth, int pictureHeight) {
    if (viewportWidth <= 0 || viewportHeight <= 0 || pictureWidth <= 0 || pictureHeight <= 0)
        return 1;
    return std::min({double(viewportWidth) / pictureWidth, double(viewportHeight) / pictureHeight, 1.0});
}

int zoomedSize(int size, double zoom) {
    if (size <= 0)
        return 0;
    // Example: a size of 3 at zoom 1/16 rounds to 0 and is raised to 1.
    return std::max(1, int(std::lround(size * zoom)));
}

} // namespace ScrollRange

} // namespace glanzer
