#pragma once

namespace glanzer {

// How far the scroll bars of the viewer move the capture. Measures are in pixels.
namespace ScrollRange {

struct Range {
    int maximum = 0;  // the bar's highest value
    int pageStep = 0; // a tenth of it, truncated
    friend bool operator==(const Range&, const Range&) = default;
};

// The range of one bar: the distance between the viewport's inner size and the picture's
// size, whichever is larger. A picture smaller than the viewport gets the free space as its
// range. One unit of the bar moves the picture by one pixel.
Range rangeFor(int viewport, int picture);

} // namespace ScrollRange

} // namespace glanzer
