#include "capture/rubber_band.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace glanzer {

namespace RubberBandRules {

namespace {

// The band's extent along one axis, from the lower coordinate, in 64 bits: a far pointer
// may lie beyond the range of int from the anchor.
struct Span {
    qint64 from;
    qint64 length;
};

Span spanOf(int a, int b) {
    return {std::min<qint64>(a, b), std::abs(qint64(a) - qint64(b))};
}

// Far enough for any screen, and near enough that a rectangle's far edge, and the outline
// drawn around it, stay within the range of int.
constexpr qint64 reach = qint64(1) << 30;

int capped(qint64 value) {
    return int(std::clamp<qint64>(value, -reach, reach));
}

} // namespace

RubberBand press(QPoint at) {
    return {at, at, true};
}

bool moveActs(Qt::MouseButtons buttons, bool dragging) {
    return dragging && buttons == Qt::LeftButton;
}

RubberBand stretch(RubberBand band, QPoint at) {
    band.corner = at;
    return band;
}

QRect area(const RubberBand& band) {
    const Span x = spanOf(band.anchor.x(), band.corner.x());
    const Span y = spanOf(band.anchor.y(), band.corner.y());
    return {capped(x.from), capped(y.from), capped(x.length), capped(y.length)};
}

bool isSelection(const RubberBand& band) {
    const Span x = spanOf(band.anchor.x(), band.corner.x());
    const Span y = spanOf(band.anchor.y(), band.corner.y());
    constexpr qint64 clickSlack = 2;
    return band.visible && x.length > 0 && y.length > 0 && std::max(x.length, y.length) > clickSlack;
}

RubberBand nudge(RubberBand band, int key, Qt::KeyboardModifiers modifiers, QSize picture) {
    if (!band.visible)
        return band;
    const int step = modifiers.testFlag(Qt::ShiftModifier) ? 10 : 1;
    QPoint by;
    switch (key) {
    case Qt::Key_Left:
        by = {-step, 0};
        break;
    case Qt::Key_Right:
        by = {step, 0};
        break;
    case Qt::Key_Up:
        by = {0, -step};
        break;
    case Qt::Key_Down:
        by = {0, step};
        break;
    default:
        return band;
    }
    // The corner lies on a pixel's edge: from the picture's left edge (0) to its right one (width).
    const auto moved = [](int from, int delta, int limit) {
        return int(std::clamp<qint64>(qint64(from) + delta, 0, std::max(limit, 0)));
    };
    band.corner = {moved(band.corner.x(), by.x(), picture.width()),
                   moved(band.corner.y(), by.y(), picture.height())};
    return band;
}

QRect cropRect(const RubberBand& band, QSize picture) {
    if (!isSelection(band) || picture.isEmpty())
        return {};
    const Span x = spanOf(band.anchor.x(), band.corner.x());
    const Span y = spanOf(band.anchor.y(), band.corner.y());
    const qint64 left = std::max<qint64>(x.from, 0);
    const qint64 top = std::max<qint64>(y.from, 0);
    const qint64 right = std::min<qint64>(x.from + x.length, picture.width());
    const qint64 bottom = std::min<qint64>(y.from + y.length, picture.height());
    if (left >= right || top >= bottom)
        return {};
    return {int(left), int(top), int(right - left), int(bottom - top)};
}

QPoint labelPosition(const QRect& selection, QSize label, QSize screen) {
    constexpr int gap = 4;
    // Below the bottom right corner, right-aligned with the selection.
    qint64 x = qint64(selection.x()) + selection.width() - label.width();
    qint64 y = qint64(selection.y()) + selection.height() + gap;
    if (y + label.height() > screen.height())
        // No room below: above the selection, else inside its bottom edge.
        y = qint64(selection.y()) - gap - label.height() >= 0
                ? qint64(selection.y()) - gap - label.height()
                : qint64(selection.y()) + selection.height() - gap - label.height();
    x = std::clamp<qint64>(x, 0, std::max(0, screen.width() - label.width()));
    y = std::clamp<qint64>(y, 0, std::max(0, screen.height() - label.height()));
    return {int(x), int(y)};
}

namespace {

// nearbyint rounds in the default mode, to nearest with ties to even. A value no int holds
// would make the conversion undefined, so it is clamped first; not a number is taken as 0.
int nearestInt(double value) {
    if (std::isnan(value))
        return 0;
    const double rounded = std::nearbyint(value);
    return int(std::clamp(rounded, double(std::numeric_limits<int>::min()),
                          double(std::numeric_limits<int>::max())));
}

} // namespace

QPoint toDevicePixels(QPointF logical, qreal devicePixelRatio) {
    return {nearestInt(logical.x() * devicePixelRatio), nearestInt(logical.y() * devicePixelRatio)};
}

RubberBand keptOnOutput(RubberBand band, const QList<QRect>& outputs) {
    for (const QRect& output : outputs) {
        if (!output.contains(band.anchor))
            continue;
        // The corner is the first pixel past the band: it may lie just past the output's edge.
        band.corner = {std::clamp(band.corner.x(), output.left(), output.left() + output.width()),
                       std::clamp(band.corner.y(), output.top(), output.top() + output.height())};
        return band;
    }
    return band;
}

QRect nativeCrop(QPointF from, QPointF to, qreal scale, QSize picture) {
    return cropRect({toDevicePixels(from, scale), toDevicePixels(to, scale), true}, picture);
}

} // namespace RubberBandRules

} // namespace glanzer
