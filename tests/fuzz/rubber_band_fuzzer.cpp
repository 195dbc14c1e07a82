// The region overlay's rules over any sequence of pointer events at any position and ratio, as
// the overlay applies them: the band only grows right and down from its corner, never below
// one pixel, and its crop lies inside the picture and is empty only for an empty picture.
#include "fuzz_support.h"

#include "capture/rubber_band.h"

#include <QRect>

#include <algorithm>
#include <limits>

using namespace glanzer;

namespace {

QPointF takePoint(FuzzedDataProvider& input) {
    // Mostly plausible pointer positions, sometimes any double at all.
    if (input.ConsumeBool())
        return {input.ConsumeFloatingPointInRange(-100000.0, 100000.0),
                input.ConsumeFloatingPointInRange(-100000.0, 100000.0)};
    return {input.ConsumeFloatingPoint<double>(), input.ConsumeFloatingPoint<double>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const qreal ratio = input.ConsumeBool() ? qreal(input.ConsumeIntegralInRange(1, 4)) / 2
                                            : input.ConsumeFloatingPoint<double>();
    const QSize picture(input.ConsumeIntegralInRange(-2, 8000), input.ConsumeIntegralInRange(-2, 8000));

    RubberBand band;
    bool dragging = false;
    while (input.remaining_bytes() > 0) {
        const QPoint at = RubberBandRules::toDevicePixels(takePoint(input), ratio);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0: {
            const RubberBand pressed = RubberBandRules::press(band, at);
            require(pressed.left == at.x() && pressed.top == at.y() && pressed.visible &&
                        pressed.width == band.width && pressed.height == band.height,
                    "a press moves the corner, shows the band and keeps its size");
            band = pressed;
            dragging = true;
            break;
        }
        case 1: {
            const auto buttons = Qt::MouseButtons::fromInt(input.ConsumeIntegral<std::uint8_t>());
            if (!RubberBandRules::moveActs(buttons, dragging))
                break;
            require(buttons == Qt::LeftButton && dragging, "only a left-button drag acts");
            const RubberBand stretched = RubberBandRules::stretch(band, at);
            require(stretched.left == band.left && stretched.top == band.top, "a stretch keeps the corner");
            require(stretched.width >= 1 && stretched.height >= 1, "a band is never below one pixel");
            // As far as an int reaches: a pointer further out gives the widest band there is.
            const auto reach = [](qint64 difference) {
                return std::min<qint64>(difference, std::numeric_limits<int>::max());
            };
            require(
                (qint64(at.x()) - band.left <= 1 || stretched.width == reach(qint64(at.x()) - band.left)) &&
                    (qint64(at.y()) - band.top <= 1 || stretched.height == reach(qint64(at.y()) - band.top)),
                "a band reaches the pointer when it lies right of and below the corner");
            band = stretched;
            break;
        }
        default:
            dragging = false;
            break;
        }
        const QRect crop = RubberBandRules::cropRect(band, picture);
        require(crop.isEmpty() == picture.isEmpty(), "a crop is empty only for an empty picture");
        require(picture.isEmpty() || QRect(QPoint(0, 0), picture).contains(crop),
                "a crop lies inside the picture");
    }
    return 0;
}
