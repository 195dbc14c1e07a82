#pragma once

namespace glanzer {

// How far the scroll bars of the viewer move the capture, and how the capture is zoomed.
// Measures are in pixels.
namespace ScrollRange {

struct Range {
    int maximum = 0;    // the bar's highest value: how much of the picture lies outside the viewport
    int pageStep = 0;   // the viewport: a page key moves the picture by what is seen
    int singleStep = 0; // a tenth of the viewport, at least a pixel: an arrow key or a wheel notch
    friend bool operator==(const Range&, const Range&) = default;
};

// The range of one bar: the picture beyond the viewport, none when the picture fits, so that
// the bar never moves the picture away from the viewport's edge into empty space.
Range rangeFor(int viewport, int picture);

// The least and greatest zoom, and the factor one wheel notch zooms by.
inline constexpr double leastZoom = 1.0 / 16;
inline constexpr double greatestZoom = 16;
inline constexpr double notchFactor = 1.25;

// The zoom `notches` wheel notches away from `zoom` (positive: larger), within the bounds.
double zoomedBy(double zoom, int notches);

// The zoom that shows the whole picture in the viewport; a picture that fits already is shown
// at its natural size, not enlarged. 1 for an empty picture or viewport.
double fittingZoom(int viewportWidth, int viewportHeight, int pictureWidth, int pictureHeight);

// A picture's side at `zoom`, rounded; at least a pixel for a picture that has any.
int zoomedSize(int size, double zoom);

} // namespace ScrollRange

} // namespace glanzer
