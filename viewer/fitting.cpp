/*
 * Works out where, and at what size, the full-screen view draws a picture. Every drawn height is
 * rounded to whole pixels by nearest, which refuses values that do not fit in an int. place
 * returns the target rectangle and the source height that the drawing reads from the picture.
 */
#include "viewer/fitting.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace glanzer {

namespace Fitting {

std::optional<int> nearest(double pixels) {
    const double rounded = std::nearbyint(pixels);
    // The test is negated so that a NaN, which fails both comparisons, is refused as well.
    if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
          rounded <= std::numeric_limits<std::int32_t>::max()))
        return std::nullopt;
    return static_cast<int>(rounded);
}

std::optional<Placement> place(double pictureWidth, double pictureHeight, double viewWidth,
                               double viewHeight) {
    const std::optional<int> sourceHeight = nearest(pictureHeight);
    if (!sourceHeight)
        return std::nullopt;
    Placement p;
    p.sourceHeight = *sourceHeight;
    // A picture that equals the view on either side is scaled, at a scale of 1 on that side.
    if (pictureWidth < viewWidth && pictureHeight < viewHeight) {
        p.width = pictureWidth;
        p.height = *sourceHeight;
        p.x = (viewWidth - pictureWidth) / 2;
        p.y = (viewHeight - pictureHeight) / 2;
        return p;
    }
    const bool wide = pictureWidth >= pictureHeight;
    const double scale = wide ? viewWidth / pictureWidth : viewHeight / pictureHeight;
    const std::optional<int> height = nearest(scale * pictureHeight);
    if (!height)
        return std::nullopt;
    p.width = scale * pictureWidth;
    p.height = *height;
    p.x = (viewWidth - scale * pictureWidth) / 2;
    p.y = (viewHeight - scale * pictureHeight) / 2;
    // Example: 2000 × 1800 on a 1000 × 800 view is wide, so the scale is 0.5 and the height 900.
    // That is over 800, so toHeight is 800/900, the width becomes about 888.9, x is about 55.6 and
    // y is 0.
    if (wide && p.height > viewHeight) {
        const double toHeight = viewHeight / p.height;
        const std::optional<int> fittedHeight = nearest(toHeight * p.height);
        if (!fittedHeight)
            return std::nullopt;
        p.x = (viewWidth - toHeight * p.width) / 2;
        p.y = (viewHeight - toHeight * p.height) / 2;
        p.width = toHeight * p.width;
        p.height = *fittedHeight;
    }
    return p;
}

} // namespace Fitting

} // namespace glanzer
