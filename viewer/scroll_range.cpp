#include "viewer/scroll_range.h"

#include <cstdlib>

namespace glanzer {

namespace ScrollRange {

Range rangeFor(int viewport, int picture) {
    const int distance = std::abs(viewport - picture);
    return {distance, distance / 10};
}

} // namespace ScrollRange

} // namespace glanzer
