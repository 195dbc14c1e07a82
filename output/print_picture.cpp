#include "output/print_picture.h"

#include <QPainter>
#include <QPrinter>

namespace glanzer {

QPageLayout::Orientation printOrientationFor(QSizeF picture) {
    return picture.height() >= picture.width() ? QPageLayout::Portrait : QPageLayout::Landscape;
}

QSizeF fittedPrintSize(QSizeF picture, QSizeF printable) {
    if (picture.isEmpty() || printable.isEmpty())
        return {};
    const double pictureRatio = picture.width() / picture.height();
    const double printableRatio = printable.width() / printable.height();
    if (pictureRatio >= printableRatio)
        return {printable.width(), printable.width() / pictureRatio};
    return {printable.height() * pictureRatio, printable.height()};
}

bool printFitted(QPrinter& printer, const QImage& picture) {
    if (picture.isNull())
        return false;
    printer.setPageOrientation(printOrientationFor(picture.size()));

    // Fitted in HIMETRIC (0.01 mm), then brought to device pixels per axis, so a printer
    // whose dots are not square still prints the picture undistorted.
    const QRectF printableMm = printer.pageLayout().paintRect(QPageLayout::Millimeter);
    const QSizeF fitted = fittedPrintSize(picture.size(), printableMm.size() * 100);
    if (fitted.isEmpty())
        return false;
    const QSizeF onDevice(fitted.width() / 2540 * printer.logicalDpiX(),
                          fitted.height() / 2540 * printer.logicalDpiY());

    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The painter's origin is the printable area's top-left corner.
    painter.drawImage(QRectF(QPointF(0, 0), onDevice), picture);
    return painter.end();
}

} // namespace glanzer
