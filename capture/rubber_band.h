#pragma once

#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <Qt>

namespace glanzer {

// The rubber band of the region overlay: the point where the drag began and its last corner,
// which the pointer or the arrow keys move. Every coordinate is a device pixel of the frozen
// screen; the band covers the pixels from the one nearer the top left up to, but not
// including, the farther corner, whichever way it was drawn.
struct RubberBand {
    QPoint anchor;
    QPoint corner;
    bool visible = false;

    friend bool operator==(const RubberBand&, const RubberBand&) = default;
};

namespace RubberBandRules {

// A left-button press starts a new band at `at`, shown.
RubberBand press(QPoint at);

// Whether a move acts on the band: only with the left button alone, while dragging.
bool moveActs(Qt::MouseButtons buttons, bool dragging);

// The band's last corner moved to `at`; the anchor stays.
RubberBand stretch(RubberBand band, QPoint at);

// The pixels the band covers, normalised so that it has no negative size. Coordinates and
// sizes beyond 2^30 pixels either way are capped there.
QRect area(const RubberBand& band);

// Whether the band selects anything: shown, with pixels in both directions, and its corner more
// than two pixels away from its anchor (closer, it was a click, not a drag).
bool isSelection(const RubberBand& band);

// The band after an arrow key: the last corner moves one pixel that way, ten with Shift, and
// stays within the picture's edges. Any other key, or a hidden band, leaves it as it is.
RubberBand nudge(RubberBand band, int key, Qt::KeyboardModifiers modifiers, QSize picture);

// The rectangle to copy out of a picture of `picture` size: the band's area cut to the
// picture, so no pixel that was never on screen enters the crop. Empty when the band is no
// selection or lies wholly outside.
QRect cropRect(const RubberBand& band, QSize picture);

// Where the selection's size readout of `label` size goes: just below the selection, at its
// right edge; above it when the screen has no room below; inside its bottom edge when it has
// room on neither side. Kept on the screen of `screen` size wherever the label fits there.
QPoint labelPosition(const QRect& selection, QSize label, QSize screen);

// A pointer position in the window's logical coordinates, as a device pixel: scaled by the
// device pixel ratio and rounded to the nearest pixel, ties to even. Beyond the range of int
// it is the nearest int; a coordinate that is not a number gives 0.
QPoint toDevicePixels(QPointF logical, qreal devicePixelRatio);

// The band kept on the output where it starts: its last corner goes no farther than the edges
// of the first of `outputs` (rectangles of the picture) that holds its anchor. A band whose
// anchor lies on none is left as it is.
RubberBand keptOnOutput(RubberBand band, const QList<QRect>& outputs);

// The pixels of a picture of `picture` size that a drag from `from` to `to` selects, both in
// the window's logical coordinates over a picture of `scale` pixels per logical pixel.
QRect nativeCrop(QPointF from, QPointF to, qreal scale, QSize picture);

} // namespace RubberBandRules

} // namespace glanzer
