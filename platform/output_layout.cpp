/*
 * Reads the toolkit's outputs, primary first, can rescale them to root-window pixels, and cuts a
 * whole-desktop picture into one rectangle per output at a single common scale.
 */
#include "platform/output_layout.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace glanzer {

QList<OutputPlace> currentOutputs() {
    QList<OutputPlace> outputs;
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary != nullptr)
        outputs.append({primary->geometry(), primary->devicePixelRatio(), primary});
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != primary)
            outputs.append({screen->geometry(), screen->devicePixelRatio(), screen});
    return outputs;
}

QList<OutputPlace> currentOutputsInRootPixels() {
    QList<OutputPlace> outputs = currentOutputs();
    for (OutputPlace& output : outputs) {
        const QRect& r = output.logical;
        // Example: 1280x720 at scale 1.5 becomes 1920x1080 from the same corner.
        output.logical = QRect(r.topLeft(), QSize(int(std::lround(r.width() * output.scale)),
                                                  int(std::lround(r.height() * output.scale))));
        output.scale = 1;
    }
    return outputs;
}

std::optional<QList<QRect>> pictureParts(const QList<OutputPlace>& outputs, QSize picture) {
    QRect extent;
    qreal highest = 0;
    for (const OutputPlace& output : outputs) {
        // The negated test also rejects a NaN scale; one bad output voids the whole layout.
        if (output.logical.isEmpty() || !(output.scale > 0))
            return std::nullopt;
        extent |= output.logical;
        highest = std::max(highest, output.scale);
    }
    if (extent.isEmpty() || picture.isEmpty())
        return std::nullopt;
    const double scale = double(picture.width()) / extent.width();
    // Example: an extent 3840 wide and a picture 5760 wide give scale 1.5, which is accepted when
    // the highest scale is 1.5 or 2; the epsilon lets a scale equal to the highest pass despite
    // floating-point error.
    if (std::abs(extent.height() * scale - picture.height()) > 1 || scale <= highest / 2 ||
        scale > highest * (1 + 1e-9))
        return std::nullopt;
    // Each edge goes through the same rounding, whichever output it belongs to.
    const auto x = [&](int logical) { return int(std::lround((logical - extent.x()) * scale)); };
    const auto y = [&](int logical) {
        // The picture's height may fall short of the scaled extent by up to a pixel, so bottom
        // edges are clamped to it.
        return std::min(picture.height(), int(std::lround((logical - extent.y()) * scale)));
    };
    QList<QRect> parts;
    for (const OutputPlace& output : outputs) {
        const QRect& r = output.logical;
        // Right and bottom edges are the next output's start minus one, so neighbouring parts meet
        // without overlap.
        parts.append(
            QRect(QPoint(x(r.x()), y(r.y())), QPoint(x(r.x() + r.width()) - 1, y(r.y() + r.height()) - 1)));
    }
    return parts;
}

} // namespace glanzer
