#pragma once

#include <QImage>
#include <QPageLayout>
#include <QSizeF>

class QPrinter;

namespace glanzer {

// Portrait when the picture is at least as tall as it is wide (a square too), else landscape.
QPageLayout::Orientation printOrientationFor(QSizeF picture);

// The size to draw the picture at in a printable area of `printable` (any one unit; the
// result is in the same): the largest with the picture's proportions that fits, filling the
// width when the picture is relatively wider than the area (or as wide), else the height.
// Empty for an empty picture or area.
QSizeF fittedPrintSize(QSizeF picture, QSizeF printable);

// Prints `picture` on one page of `printer`: sets the orientation from the picture's shape
// before the printable area is read, then draws the whole picture at the printable area's
// top-left corner, fitted without distortion, and ends the document. False, having printed
// nothing, for an empty picture or when the printer cannot be opened.
bool printFitted(QPrinter& printer, const QImage& picture);

} // namespace glanzer
