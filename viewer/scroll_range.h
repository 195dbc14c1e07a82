#pragma once

// How far the scroll bars of the viewer move the capture. Measures are in twips.
namespace ScrollRange {

// The scroll bars hold 16-bit values.
inline constexpr int largestValue = 32767;

struct Range {
    int maximum = 0;      // the bar's highest value
    int pageStep = 0;     // a tenth of it, truncated
    int twipsPerStep = 1; // how far the picture moves for one unit of the bar
    friend bool operator==(const Range&, const Range&) = default;
};

// The range of one bar: the distance between the viewport's inner size and the picture's
// size, rounded to a whole twip (ties to even), whichever is larger. A picture smaller than
// the viewport gets the free space as its range.
//
// A distance beyond 32767 twips (a picture more than about 2568 pixels wider or 2428 taller
// than the viewport at 96 DPI) does not fit in the bar: one unit of the bar then moves the
// picture by as many twips as it takes to keep the highest value within 32767, so that the
// bar still reaches every pixel. Distances that fit keep one twip per unit.
Range rangeFor(double viewportTwips, double pictureTwips);

// How far (in twips) the picture moves for the bar's `value`.
inline int offsetFor(int value, int twipsPerStep) {
    return value * twipsPerStep;
}

} // namespace ScrollRange
