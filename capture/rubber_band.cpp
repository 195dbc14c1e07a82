#include "capture/rubber_band.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace glanzer {

namespace RubberBandRules {

RubberBand press(RubberBand band, QPoint at) {
    band.left = at.x();
    band.top = at.y();
    band.visible = true;
    return band;
}

bool moveActs(Qt::MouseButtons buttons, bool dragging) {
    return dragging && buttons == Qt::LeftButton;
}

RubberBand stretch(RubberBand band, QPoint at) {
    // In 64 bits and capped, so a far pointer cannot overflow the rule.
    const auto extent = [](int from, int to) {
        const qint64 difference = qint64(to) - from;
        return difference > 1 ? int(std::min<qint64>(difference, std::numeric_limits<int>::max())) : 1;
    };
    band.width = extent(band.left, at.x());
    band.height = extent(band.top, at.y());
    return band;
}

QRect cropRect(const RubberBand& band, QSize picture) {
    if (picture.isEmpty())
        return {};
    // In 64 bits: a band far out may end beyond the range of int.
    const qint64 left = std::max<qint64>(band.left, 0);
    const qint64 top = std::max<qint64>(band.top, 0);
    const qint64 right = std::min<qint64>(qint64(band.left) + band.width, picture.width());
    const qint64 bottom = std::min<qint64>(qint64(band.top) + band.height, picture.height());
    if (left < right && top < bottom)
        return {int(left), int(top), int(right - left), int(bottom - top)};
    return {std::clamp(band.left, 0, picture.width() - 1), std::clamp(band.top, 0, picture.height() - 1), 1,
            1};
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

} // namespace RubberBandRules

} // namespace glanzer
