#pragma once

#include "edit/shape.h"

#include <QImage>

#include <optional>
#include <span>

class QPainter;

namespace glanzer {

// Draws the marks. The same code paints them over the picture on screen and burns them into
// the picture that leaves, so what the user sees is what is saved, printed and sent.
namespace Renderer {

// The size of a text shape's box on the picture, in its font.
QSize textSize(const Shape& shape);

// Paints `shapes` in order with `painter`, whose coordinates are the picture's pixels. Only what
// meets `exposed` (picture pixels) need be drawn. A pixelation takes its colours from `picture`.
void paint(QPainter& painter, const QImage& picture, std::span<const Shape> shapes, const QRect& exposed);

// One shape, numbered `number` when it is a step.
void paintShape(QPainter& painter, const QImage& picture, const Shape& shape, int number,
                const QRect& exposed);

// The picture with `shapes` burnt in, cut to `crop` when there is one: the one picture that
// leaves. Without a shape or a crop it is `picture` itself, not a copy. Under a mask or a
// pixelation nothing of the picture's own pixels is left but the mask's colour or the blocks'.
QImage burnIn(const QImage& picture, std::span<const Shape> shapes, const std::optional<QRect>& crop);

// The colour of every pixel of `block` of `picture`, averaged.
QRgb averageColour(const QImage& picture, const QRect& block);

} // namespace Renderer

} // namespace glanzer
