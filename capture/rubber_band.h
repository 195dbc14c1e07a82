#pragma once

#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <Qt>

namespace glanzer {

// The rubber band of the region overlay and the rules the mouse applies to it. Every
// coordinate is a device pixel of the frozen screen.
struct RubberBand {
    int left = 0;
    int top = 0;
    int width = 1;
    int height = 1;
    bool visible = false;

    QRect rect() const { return {left, top, width, height}; }
    friend bool operator==(const RubberBand&, const RubberBand&) = default;
};

namespace RubberBandRules {

// A press (any button) puts the band's corner at `at` and shows it; its size is kept.
RubberBand press(RubberBand band, QPoint at);

// Whether a move acts on the band: only with the left button alone, while dragging.
bool moveActs(Qt::MouseButtons buttons, bool dragging);

// The band stretched to `at`: it grows to the right and downwards only, never below 1 pixel.
RubberBand stretch(RubberBand band, QPoint at);

// The rectangle to copy out of a picture of `picture` size: the band cut to the picture, so
// no pixel that was never on screen enters the crop; a band wholly outside gives the
// picture's pixel nearest to its corner. Empty only for an empty picture.
QRect cropRect(const RubberBand& band, QSize picture);

// A pointer position in the window's logical coordinates, as a device pixel: scaled by the
// device pixel ratio and rounded to the nearest pixel, ties to even. Beyond the range of int
// it is the nearest int; a coordinate that is not a number gives 0.
QPoint toDevicePixels(QPointF logical, qreal devicePixelRatio);

} // namespace RubberBandRules

} // namespace glanzer
