#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QScreen;

namespace glanzer {

// One output (monitor) of the desktop: where it lies in the desktop's logical coordinates, and
// the scale its windows are drawn at as the toolkit knows it (a fractional scale may reach the
// toolkit rounded up to the next whole number).
struct OutputPlace {
    QRect logical;
    qreal scale = 1;
    // The toolkit's own screen, where there is one.
    QScreen* screen = nullptr;
};

// The outputs as the toolkit knows them now, the primary one first.
QList<OutputPlace> currentOutputs();

// The same outputs in the X root window's device pixels, each at scale 1: a picture of the root
// is cut by them one to one. Qt keeps a screen's corner in device pixels and divides its size.
QList<OutputPlace> currentOutputsInRootPixels();

// Where each output's part lies in a picture of the whole desktop, in the picture's own pixels,
// in the order of `outputs`. The desktop composes such a picture at one scale over the outputs'
// logical layout: the picture's width over the layout's gives it, and the height must agree to
// a pixel; it lies above half the highest output's scale and not above it. Neighbouring parts
// share their edge, so no pixel is lost or taken twice between outputs. None when the picture
// fits no such layout, or there is no output.
std::optional<QList<QRect>> pictureParts(const QList<OutputPlace>& outputs, QSize picture);

} // namespace glanzer
