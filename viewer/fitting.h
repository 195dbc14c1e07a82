#pragma once

#include <optional>

namespace glanzer {

// Where the full-screen view draws the capture. Measures are in pixels.
namespace Fitting {

struct Placement {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;
    int sourceHeight = 0; // the picture's height as the drawing reads it
};

// A whole number of pixels, ties to even; none when it does not fit in an int.
std::optional<int> nearest(double pixels);

// Places a picture of pictureWidth × pictureHeight on a view of viewWidth × viewHeight:
// - smaller than the view both ways: natural size, centred;
// - otherwise, at least as wide as tall: fitted to the width, then to the height when that
//   makes it too tall; centred;
// - otherwise (taller than wide): fitted to the height, centred, with no check on the width.
// None when a rounded height does not fit in an int (the view then stays blank).
std::optional<Placement> place(double pictureWidth, double pictureHeight, double viewWidth,
                               double viewHeight);

} // namespace Fitting

} // namespace glanzer
