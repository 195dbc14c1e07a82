#include "edit/renderer.h"

#include <QFontMetrics>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <cmath>

namespace glanzer {

namespace Renderer {

namespace {

QFont textFont(const ShapeStyle& style) {
    QFont font;
    font.setPixelSize(std::max(1, style.fontSize));
    return font;
}

QFont stepFont(const ShapeStyle& style) {
    QFont font;
    font.setPixelSize(std::max(8, Shapes::stepRadius(style)));
    font.setBold(true);
    return font;
}

// A mask is one colour only: no translucency lets the picture through.
QColor opaque(QColor colour) {
    colour.setAlpha(255);
    return colour;
}

// Black on a light colour, white on a dark one.
QColor readableOn(const QColor& colour) {
    return qGray(colour.rgb()) > 160 ? Qt::black : Qt::white;
}

void paintArrow(QPainter& painter, const Shape& shape) {
    const QLineF line(shape.start, shape.end);
    const double head = std::min<double>(Shapes::arrowHeadLength(shape.style), line.length());
    const QPointF unit = (line.p2() - line.p1()) / line.length();
    const QPointF normal(-unit.y(), unit.x());
    const QPointF base = line.p2() - unit * head;
    const double half = head / 2;
    painter.setPen(QPen(shape.style.colour, shape.style.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawLine(QLineF(line.p1(), base));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shape.style.colour);
    painter.drawPolygon(QPolygonF({line.p2(), base + normal * half, base - normal * half}));
}

void paintStroke(QPainter& painter, const Shape& shape, const QRect& exposed) {
    const bool highlighter = shape.kind == Tool::Highlighter;
    const int width = highlighter ? Shapes::highlighterWidth(shape.style) : shape.style.width;
    QPainterPath path(shape.path.constFirst());
    for (qsizetype i = 1; i < shape.path.size(); ++i)
        path.lineTo(shape.path.at(i));
    if (!highlighter) {
        painter.setPen(QPen(shape.style.colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        return;
    }
    // The stroke's outline, merged into one area and filled once: a stroke over itself stays as
    // translucent as anywhere else, and no layer the size of the stroke is needed, however far it
    // runs. Without smoothing: a broad stroke's smoothed outline takes ten times as long to fill,
    // and a marker's edge shows no steps worth the time.
    if (!(Shapes::bounds(shape) & exposed).isEmpty()) {
        QPainterPathStroker stroker;
        stroker.setWidth(width);
        stroker.setCapStyle(Qt::FlatCap);
        stroker.setJoinStyle(Qt::BevelJoin);
        QPainterPath outline = stroker.createStroke(path);
        outline.setFillRule(Qt::WindingFill);
        painter.setRenderHint(QPainter::Antialiasing, false);
        QColor translucent = opaque(shape.style.colour);
        translucent.setAlpha(96);
        painter.fillPath(outline, translucent);
    }
}

void paintPixelation(QPainter& painter, const QImage& picture, const Shape& shape, const QRect& exposed) {
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& block : Shapes::pixelBlocks(Shapes::box(shape.start, shape.end), shape.style.blockSize))
        if (block.intersects(exposed))
            painter.fillRect(block, QColor::fromRgb(averageColour(picture, block)));
}

} // namespace

QSize textSize(const Shape& shape) {
    const QFontMetrics metrics(textFont(shape.style));
    return metrics.boundingRect(QRect(), Qt::TextSingleLine, shape.text).size();
}

QRgb averageColour(const QImage& picture, const QRect& block) {
    const QRect inside = block & picture.rect();
    if (inside.isEmpty())
        return qRgb(0, 0, 0);
    // Read in place where the pixels are 32-bit words already; other formats go through a copy.
    const bool inPlace =
        picture.format() == QImage::Format_RGB32 || picture.format() == QImage::Format_ARGB32;
    const QImage part = inPlace ? picture : picture.copy(inside).convertToFormat(QImage::Format_RGB32);
    const QRect area = inPlace ? inside : part.rect();
    std::uint64_t red = 0, green = 0, blue = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(part.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            red += qRed(line[x]);
            green += qGreen(line[x]);
            blue += qBlue(line[x]);
        }
    }
    const std::uint64_t count = std::uint64_t(area.width()) * std::uint64_t(area.height());
    return qRgb(int(red / count), int(green / count), int(blue / count));
}

void paintShape(QPainter& painter, const QImage& picture, const Shape& shape, int number,
                const QRect& exposed) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const QPen outline(shape.style.colour, shape.style.width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    switch (shape.kind) {
    case Tool::Arrow:
        paintArrow(painter, shape);
        break;
    case Tool::Line:
        painter.setPen(QPen(shape.style.colour, shape.style.width, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(shape.start, shape.end);
        break;
    case Tool::Rectangle:
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(Shapes::box(shape.start, shape.end)));
        break;
    case Tool::Ellipse:
        painter.setPen(outline);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(Shapes::box(shape.start, shape.end)));
        break;
    case Tool::Pen:
    case Tool::Highlighter:
        paintStroke(painter, shape, exposed);
        break;
    case Tool::Text:
        painter.setPen(shape.style.colour);
        painter.setFont(textFont(shape.style));
        painter.drawText(QRect(shape.start, textSize(shape)),
                         Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, shape.text);
        break;
    case Tool::Step: {
        const int r = Shapes::stepRadius(shape.style);
        painter.setPen(Qt::NoPen);
        painter.setBrush(shape.style.colour);
        painter.drawEllipse(QPointF(shape.start), r, r);
        painter.setPen(readableOn(shape.style.colour));
        painter.setFont(stepFont(shape.style));
        painter.drawText(QRect(shape.start - QPoint(r, r), QSize(2 * r, 2 * r)), Qt::AlignCenter,
                         QString::number(number));
        break;
    }
    case Tool::Mask:
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(Shapes::box(shape.start, shape.end), opaque(shape.style.colour));
        break;
    case Tool::Pixelate:
        paintPixelation(painter, picture, shape, exposed);
        break;
    case Tool::Select:
    case Tool::Crop:
        break;
    }
    painter.restore();
}

void paint(QPainter& painter, const QImage& picture, std::span<const Shape> shapes, const QRect& exposed) {
    const QList<int> numbers = Shapes::stepNumbers(shapes);
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        // A text's box needs its font; it is the only shape whose bounds are not its points'.
        if (shape.kind != Tool::Text && !Shapes::bounds(shape).intersects(exposed))
            continue;
        paintShape(painter, picture, shape, numbers.at(qsizetype(i)), exposed);
    }
}

QImage burnIn(const QImage& picture, std::span<const Shape> shapes, const std::optional<QRect>& crop) {
    if (picture.isNull() || (shapes.empty() && !crop))
        return picture;
    const QRect area = crop ? (*crop & picture.rect()) : picture.rect();
    const QImage::Format format =
        picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32;
    // The one copy: of the kept area only, in a format a painter draws on. The whole picture is
    // converted in one step, with no copy in its own format on the way; in the same format it is
    // shared until the painter writes, and copied then.
    QImage out =
        area == picture.rect() ? picture.convertToFormat(format) : picture.copy(area).convertToFormat(format);
    // Shapes lie in the picture's pixels, whatever scale the screen had.
    out.setDevicePixelRatio(1);
    {
        QPainter painter(&out);
        painter.translate(-area.topLeft());
        paint(painter, picture, shapes, area);
    }
    out.setDevicePixelRatio(picture.devicePixelRatio());
    return out;
}

} // namespace Renderer

} // namespace glanzer
