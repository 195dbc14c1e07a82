#pragma once

#include <QRect>

// The windows are laid out in twips (1/1440 inch), so they keep their proportions at any DPI. A twip is
// 1440 / (the screen's logical DPI) pixels: 15 twips per pixel at 96 DPI.
namespace Twips {

// Twips per pixel of the primary screen (15 when no screen is known).
int perPixel();

// Twips converted to pixels at the current screen's resolution, truncated.
int toPixels(int twips);

// Pixels converted to twips.
int fromPixels(int pixels);

// A rectangle given in twips, each measure converted to pixels on its own.
QRect rect(int left, int top, int width, int height);

} // namespace Twips
