// The region overlay's rules over any sequence of pointer and arrow key events at any position
// and ratio, as the overlay applies them: the band spans from its anchor to its last corner
// whichever way it was drawn, and its crop lies inside the picture, is empty whenever the band
// selects nothing, and is the band's area itself when that lies on the picture.
#include "fuzz_support.h"

#include "capture/rubber_band.h"

#include <QRect>

#include <algorithm>
#include <cstdlib>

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
    const int keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down, Qt::Key_Return};
    while (input.remaining_bytes() > 0) {
        const QPoint at = RubberBandRules::toDevicePixels(takePoint(input), ratio);
        switch (input.ConsumeIntegralInRange(0, 3)) {
        case 0:
            band = RubberBandRules::press(at);
            require(band.anchor == at && band.corner == at && band.visible,
                    "a press starts a band at the pointer");
            require(!RubberBandRules::isSelection(band), "a press alone selects nothing");
            dragging = true;
            break;
        case 1: {
            const auto buttons = Qt::MouseButtons::fromInt(input.ConsumeIntegral<std::uint8_t>());
            if (!RubberBandRules::moveActs(buttons, dragging))
                break;
            require(buttons == Qt::LeftButton && dragging, "only a left-button drag acts");
            const RubberBand stretched = RubberBandRules::stretch(band, at);
            require(stretched.anchor == band.anchor && stretched.corner == at,
                    "a stretch moves the corner only");
            band = stretched;
            break;
        }
        case 2: {
            const int key = keys[input.ConsumeIntegralInRange(0, 4)];
            const auto modifiers = input.ConsumeBool() ? Qt::ShiftModifier : Qt::NoModifier;
            const RubberBand nudged = RubberBandRules::nudge(band, key, modifiers, picture);
            const qint64 movedX = qint64(nudged.corner.x()) - band.corner.x();
            const qint64 movedY = qint64(nudged.corner.y()) - band.corner.y();
            require(nudged.anchor == band.anchor && nudged.visible == band.visible,
                    "a key moves the corner only");
            // A corner off the picture (a pointer beyond the overlay) comes back onto its edge.
            const bool onPicture =
                nudged.corner.x() >= 0 && nudged.corner.x() <= std::max(picture.width(), 0) &&
                nudged.corner.y() >= 0 && nudged.corner.y() <= std::max(picture.height(), 0);
            require(!band.visible || key == Qt::Key_Return || onPicture,
                    "a key keeps the corner on the picture");
            require(!band.visible || key == Qt::Key_Return ||
                        std::abs(movedX) + std::abs(movedY) <= (modifiers == Qt::ShiftModifier ? 10 : 1) ||
                        !QRect(QPoint(0, 0), picture).adjusted(0, 0, 1, 1).contains(band.corner),
                    "a key moves a corner on the picture one step at most");
            band = nudged;
            break;
        }
        default:
            dragging = false;
            break;
        }
        const QRect area = RubberBandRules::area(band);
        require(area.width() >= 0 && area.height() >= 0, "an area has no negative size");
        const QRect crop = RubberBandRules::cropRect(band, picture);
        require(RubberBandRules::isSelection(band) || crop.isEmpty(), "no selection, no crop");
        require(crop.isEmpty() || QRect(QPoint(0, 0), picture).contains(crop),
                "a crop lies inside the picture");
        require(!RubberBandRules::isSelection(band) || picture.isEmpty() ||
                    !QRect(QPoint(0, 0), picture).contains(area) || crop == area,
                "a selection on the picture is cropped whole");
    }
    return 0;
}
