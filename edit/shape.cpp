/*
 * Turns pointer drags, clicks and typed text into Shape values, and answers geometric questions
 * about them: the area a shape covers, which shape lies under a point, which end a point grabs,
 * step numbering and pixelation blocks. Every function works on values only and keeps no state.
 * Points from the pointer are clamped into the picture by fromDrag, textAt, cropBetween and
 * reshaped, but not by moved. strokeWidth feeds both bounds and hit, so a tool's painted width
 * also sets how far away it can be picked.
 */
#include "edit/shape.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace glanzer {

namespace Shapes {

namespace {

// Projects p onto the segment and clamps the parameter to 0..1, so past either end the distance is
// to that end point; a zero-length segment measures to a. Example: p (5,5), a (0,0), b (10,0)
// gives t = 50/100 = 0.5, closest point (5,0), distance 5.
double distanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    const double t = length2 == 0 ? 0 : std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0);
    return QLineF(p, a + t * ab).length();
}

// The highlighter paints at its own wider width, so margins and hit reach use the width actually
// painted, not the style's width.
int strokeWidth(const Shape& shape) {
    return shape.kind == Tool::Highlighter ? highlighterWidth(shape.style) : shape.style.width;
}

bool isStroke(Tool tool) {
    return tool == Tool::Pen || tool == Tool::Highlighter;
}

// The sides of `count` parts of `length`: the first ones one pixel longer when it does not divide.
QList<int> parts(int length, int count) {
    QList<int> sides;
    for (int i = 0; i < count; ++i)
        sides << length / count + (i < length % count ? 1 : 0);
    return sides;
}

} // namespace

// A negative picture size is taken as 0, so std::clamp never gets a high bound under its low one.
// The bound is the width itself, one past the last column, so a box can reach the picture's far
// edge.
QPoint clamped(QPoint point, QSize picture) {
    return {std::clamp(point.x(), 0, std::max(0, picture.width())),
            std::clamp(point.y(), 0, std::max(0, picture.height()))};
}

// The size is the plain difference of the corners, without Qt's inclusive +1, so equal x or equal
// y gives an empty box. Example: (2,3) and (5,1) give x 2, y 1, size 3×2.
QRect box(QPoint a, QPoint b) {
    return {QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
            QSize(std::abs(a.x() - b.x()), std::abs(a.y() - b.y()))};
}

std::optional<Shape> fromDrag(Tool tool, const ShapeStyle& style, std::span<const QPoint> points,
                              QSize picture) {
    if (points.empty())
        return std::nullopt;
    Shape shape;
    shape.kind = tool;
    shape.style = style;
    shape.start = clamped(points.front(), picture);
    shape.end = clamped(points.back(), picture);
    switch (tool) {
    case Tool::Select:
    case Tool::Text:
    case Tool::Crop:
        return std::nullopt;
    // A step is a click: however far the pointer moved, only the press position counts as its
    // centre.
    case Tool::Step:
        shape.end = shape.start;
        return shape;
    case Tool::Arrow:
    case Tool::Line:
        if (shape.start == shape.end)
            return std::nullopt;
        return shape;
    case Tool::Pen:
    case Tool::Highlighter:
        // Consecutive duplicates after clamping are dropped, so a pointer held still or dragged
        // along the edge adds no repeated points. A stroke then needs two distinct points.
        for (const QPoint& point : points) {
            const QPoint kept = clamped(point, picture);
            if (shape.path.isEmpty() || shape.path.constLast() != kept)
                shape.path << kept;
        }
        if (shape.path.size() < 2)
            return std::nullopt;
        shape.start = shape.path.constFirst();
        shape.end = shape.path.constLast();
        return shape;
    case Tool::Rectangle:
    case Tool::Ellipse:
    case Tool::Mask:
    case Tool::Pixelate:
        if (box(shape.start, shape.end).isEmpty())
            return std::nullopt;
        return shape;
    }
    // Reached only for a value outside the listed tools.
    return std::nullopt;
}

std::optional<Shape> textAt(QPoint at, const QString& text, const ShapeStyle& style, QSize picture) {
    // Text made only of whitespace counts as empty, but the text is stored untrimmed.
    if (text.trimmed().isEmpty())
        return std::nullopt;
    Shape shape;
    shape.kind = Tool::Text;
    shape.start = shape.end = clamped(at, picture);
    shape.text = text;
    shape.style = style;
    return shape;
}

int stepRadius(const ShapeStyle& style) {
    // Example: font size 24 gives 16. Font sizes up to 16 fall back to the minimum of 10.
    return std::max(10, style.fontSize * 2 / 3);
}

int arrowHeadLength(const ShapeStyle& style) {
    return std::max(12, style.width * 4);
}

// Width 3 gives 12, the floor; wider styles scale as four times the width.
int highlighterWidth(const ShapeStyle& style) {
    return std::max(12, style.width * 4);
}

QRect bounds(const Shape& shape, QSize textSize) {
    // Half the painted width plus one pixel; width 3 gives 2.
    const int margin = strokeWidth(shape) / 2 + 1;
    switch (shape.kind) {
    case Tool::Text:
        return {shape.start, textSize};
    case Tool::Step: {
        const int r = stepRadius(shape.style);
        // A disc of radius r around start; the extra pixel makes the box symmetric about the
        // centre pixel.
        return {shape.start - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1)};
    }
    case Tool::Arrow: {
        // Pads by the larger of the stroke margin and the head length, so the area takes in the
        // head as well as the line.
        const int m = std::max(margin, arrowHeadLength(shape.style));
        return box(shape.start, shape.end).adjusted(-m, -m, m + 1, m + 1);
    }
    case Tool::Line:
        return box(shape.start, shape.end).adjusted(-margin, -margin, margin + 1, margin + 1);
    case Tool::Pen:
    case Tool::Highlighter: {
        QRect around;
        // Each point is united as a one-pixel rectangle, so a path along a single row or column
        // still gets a non-empty area.
        for (const QPoint& point : shape.path)
            around |= QRect(point, QSize(1, 1));
        return around.adjusted(-margin, -margin, margin, margin);
    }
    case Tool::Rectangle:
    case Tool::Ellipse:
        return box(shape.start, shape.end).adjusted(-margin, -margin, margin, margin);
    // These get no margin: their area is exactly the box between the corners.
    case Tool::Mask:
    case Tool::Pixelate:
    case Tool::Select:
    case Tool::Crop:
        return box(shape.start, shape.end);
    }
    return {};
}

std::optional<int> hit(std::span<const Shape> shapes, QPoint point, int tolerance,
                       std::span<const QSize> textSizes) {
    // Walks from the last shape to the first, so the one painted last wins where marks overlap.
    for (int i = int(shapes.size()) - 1; i >= 0; --i) {
        const Shape& shape = shapes[std::size_t(i)];
        // Example: tolerance 4 on a width-3 line reaches 5.5 pixels from its centre line.
        const double reach = tolerance + strokeWidth(shape) / 2.0;
        bool touched = false;
        switch (shape.kind) {
        case Tool::Arrow:
        case Tool::Line:
            touched = distanceToSegment(point, shape.start, shape.end) <= reach;
            break;
        case Tool::Pen:
        case Tool::Highlighter:
            // Tests segment by segment and stops at the first one within reach.
            for (qsizetype k = 1; k < shape.path.size() && !touched; ++k)
                touched = distanceToSegment(point, shape.path.at(k - 1), shape.path.at(k)) <= reach;
            break;
        case Tool::Step:
            touched = QLineF(point, shape.start).length() <= stepRadius(shape.style) + tolerance;
            break;
        case Tool::Text: {
            // textSizes may be shorter than shapes; a missing entry gives a default size instead
            // of reading past the span.
            const QSize size = std::size_t(i) < textSizes.size() ? textSizes[std::size_t(i)] : QSize();
            touched = QRect(shape.start, size)
                          .adjusted(-tolerance, -tolerance, tolerance, tolerance)
                          .contains(point);
            break;
        }
        // Boxed kinds are picked anywhere inside their padded bounds, not only on their outline.
        default:
            touched = bounds(shape).adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(point);
            break;
        }
        if (touched)
            return i;
    }
    return std::nullopt;
}

QList<int> stepNumbers(std::span<const Shape> shapes) {
    QList<int> numbers;
    int next = 1;
    for (const Shape& shape : shapes)
        numbers << (shape.kind == Tool::Step ? next++ : 0);
    return numbers;
}

QList<QRect> pixelBlocks(const QRect& area, int blockSize) {
    QList<QRect> blocks;
    if (area.isEmpty())
        return blocks;
    // The side never falls below smallestBlock. The count per axis is length over side, rounded
    // down and at least 1, so blocks are at least side long. Example: width 50 and side 16 give 3
    // columns of 17, 17, 16; a 10-wide area gives one column.
    const int side = std::max(blockSize, smallestBlock);
    const QList<int> widths = parts(area.width(), std::max(1, area.width() / side));
    const QList<int> heights = parts(area.height(), std::max(1, area.height() / side));
    int y = area.top();
    for (int h : heights) {
        int x = area.left();
        for (int w : widths) {
            blocks << QRect(x, y, w, h);
            x += w;
        }
        y += h;
    }
    return blocks;
}

std::optional<QRect> cropBetween(QPoint press, QPoint release, QSize picture) {
    // Clamping before building the box makes a drag that leaves the picture stop at its edge.
    const QRect crop = box(clamped(press, picture), clamped(release, picture));
    if (crop.isEmpty())
        return std::nullopt;
    return crop;
}

Shape moved(Shape shape, QPoint delta) {
    // Not clamped: a moved shape may leave the picture partly or wholly.
    shape.start += delta;
    shape.end += delta;
    for (QPoint& point : shape.path)
        point += delta;
    return shape;
}

Handle handleAt(const Shape& shape, QPoint point, int tolerance) {
    // Strokes, texts and steps have no ends to drag, so they can only be moved.
    if (isStroke(shape.kind) || shape.kind == Tool::Text || shape.kind == Tool::Step)
        return Handle::None;
    // End is tested first, so when both ends lie within tolerance, as on a very short line, the
    // drag takes the end.
    if (QLineF(point, shape.end).length() <= tolerance)
        return Handle::End;
    if (QLineF(point, shape.start).length() <= tolerance)
        return Handle::Start;
    return Handle::None;
}

Shape reshaped(Shape shape, Handle handle, QPoint point, QSize picture) {
    // None leaves the shape unchanged. The path is never touched, which fits handleAt giving
    // strokes no handle.
    if (handle == Handle::Start)
        shape.start = clamped(point, picture);
    else if (handle == Handle::End)
        shape.end = clamped(point, picture);
    return shape;
}

} // namespace Shapes

} // namespace glanzer
