#include "viewer/scroll_range.h"

#include <cmath>

namespace ScrollRange {

Range rangeFor(double viewportTwips, double pictureTwips) {
    const double distance = std::fabs(std::nearbyint(viewportTwips - pictureTwips));
    const int twipsPerStep =
        distance <= largestValue ? 1 : static_cast<int>(std::ceil(distance / largestValue));
    const int maximum = static_cast<int>(std::ceil(distance / twipsPerStep));
    return {maximum, maximum / 10, twipsPerStep};
}

} // namespace ScrollRange
