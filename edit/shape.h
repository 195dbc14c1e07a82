#pragma once

#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <span>

namespace glanzer {

// What a press, a drag and a release on the picture do.
enum class Tool {
    Select,
    Arrow,
    Line,
    Rectangle,
    Ellipse,
    Pen,
    Highlighter,
    Text,
    Step,
    Mask,
    Pixelate,
    Crop,
};

struct ShapeStyle {
    QColor colour = QColor(220, 0, 0);
    int width = 3;
    // In picture pixels: the text keeps its size on the capture whatever the zoom.
    int fontSize = 24;
    // The side of a pixelation block, in picture pixels; never under `smallestBlock`.
    int blockSize = 16;

    bool operator==(const ShapeStyle&) const = default;
};

// One mark on the picture, in the picture's own pixels. Two points say where it lies: the ends
// of a line or an arrow (its head at `end`), the corners of a box, the top left corner of a
// text, the centre of a numbered step. A free-hand stroke keeps every point in `path`.
struct Shape {
    Tool kind = Tool::Line;
    QPoint start;
    QPoint end;
    QList<QPoint> path;
    QString text;
    ShapeStyle style;

    bool operator==(const Shape&) const = default;
};

// The rules of the marks: pure functions of points and shapes, with no window in sight.
namespace Shapes {

// A block smaller than this would let the eye read text through the pixelation.
inline constexpr int smallestBlock = 12;

// `point` kept within the picture: from 0 to its width and height.
QPoint clamped(QPoint point, QSize picture);

// The shape that `tool` makes from the pointer's positions since the press (the press first),
// each kept within the picture; none while they make nothing yet (a box without area, a line
// without length) or for a tool that makes no shape by a drag (selection, text, crop).
std::optional<Shape> fromDrag(Tool tool, const ShapeStyle& style, std::span<const QPoint> points,
                              QSize picture);

// A text shape at `at`; none for an empty text.
std::optional<Shape> textAt(QPoint at, const QString& text, const ShapeStyle& style, QSize picture);

// The box between two corners: a shape's area for the boxed tools.
QRect box(QPoint a, QPoint b);

// The area the shape covers on the picture, its line width included. A text's and a step's
// area depend on the font: `textSize` gives it.
QRect bounds(const Shape& shape, QSize textSize = {});

// The radius of a numbered step's disc.
int stepRadius(const ShapeStyle& style);
// The length of an arrow's head, from its tip to its base.
int arrowHeadLength(const ShapeStyle& style);
// The width of the highlighter's stroke: broad enough to lie over a line of text.
int highlighterWidth(const ShapeStyle& style);

// The topmost shape under `point` (within `tolerance` pixels of a line), as an index into
// `shapes`; none when the point hits none. `textSizes` gives each text shape's size (empty: none).
std::optional<int> hit(std::span<const Shape> shapes, QPoint point, int tolerance,
                       std::span<const QSize> textSizes = {});

// The number each shape shows: 1, 2, 3… for the numbered steps in their order, 0 for the others.
QList<int> stepNumbers(std::span<const Shape> shapes);

// `area` cut into blocks of about `blockSize` pixels: every block at least `smallestBlock`
// pixels and at least `blockSize` on each side unless the area itself is smaller; the blocks
// cover the area exactly, in rows from the top left.
QList<QRect> pixelBlocks(const QRect& area, int blockSize);

// The crop between the press and the release, within the picture; none when it holds no pixel.
std::optional<QRect> cropBetween(QPoint press, QPoint release, QSize picture);

// The shape moved by `delta`.
Shape moved(Shape shape, QPoint delta);

// Which end of a shape a drag takes hold of.
enum class Handle { None, Start, End };

// The end of `shape` within `tolerance` of `point`; None for a free-hand stroke, which only moves.
Handle handleAt(const Shape& shape, QPoint point, int tolerance);

// The shape with the end `handle` at `point`, kept within the picture.
Shape reshaped(Shape shape, Handle handle, QPoint point, QSize picture);

} // namespace Shapes

} // namespace glanzer
