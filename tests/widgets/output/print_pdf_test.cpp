#include "output/print_picture.h"
#include "tests/unit/output/image_tools.h"

#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// A dark picture with a red quarter at its top-left, so position and uprightness show.
QImage marked(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 120));
    QPainter(&image).fillRect(0, 0, width / 4, height / 4, qRgb(230, 0, 0));
    return image;
}

// Counted when more than half covered: the rasteriser blends the picture's edges into the
// paper, and those faint pixels would add one to each side.
bool isInk(QRgb p) {
    return qRed(p) + qGreen(p) + qBlue(p) < 500;
}

// The smallest rectangle holding every pixel that is not paper.
QRect inkBox(const QImage& page) {
    int left = page.width(), top = page.height(), right = -1, bottom = -1;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (isInk(page.pixel(x, y))) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

TEST(PrintToPdf, OrientedFittedAtTheTopLeftWithoutDistortion) {
    struct Case {
        const char* what;
        QSize picture;
        bool landscape;
    };
    const Case cases[] = {
        {"1280x1024 screen", {1280, 1024}, true},
        {"wide strip", {1500, 200}, true},
        {"tall narrow region", {200, 900}, false},
        {"square", {500, 500}, false},
    };
    constexpr int dpi = 50;
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString pdf = dir.filePath(QStringLiteral("page.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printer.setPageSize(QPageSize(QPageSize::A4));
        const QImage picture = marked(c.picture.width(), c.picture.height());
        ASSERT_TRUE(printFitted(printer, picture)) << c.what;
        EXPECT_EQ(printer.pageLayout().orientation() == QPageLayout::Landscape, c.landscape) << c.what;

        const QString prefix = dir.filePath(QStringLiteral("page"));
        ASSERT_FALSE(ImageTools::run(QStringLiteral("pdftoppm"),
                                     {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"),
                                      QStringLiteral("-singlefile"), pdf, prefix})
                         .isNull());
        const QImage page(prefix + QStringLiteral(".png"));
        ASSERT_FALSE(page.isNull()) << c.what;
        EXPECT_EQ(page.width() > page.height(), c.landscape) << c.what;

        const QRectF printable = printer.pageLayout().paintRect(QPageLayout::Millimeter);
        const QRectF printablePx(printable.topLeft() * dpi / 25.4, printable.size() * dpi / 25.4);
        const QSizeF expected = fittedPrintSize(picture.size(), printablePx.size());
        const QRect ink = inkBox(page);
        ASSERT_FALSE(ink.isNull()) << c.what;
        EXPECT_NEAR(ink.left(), printablePx.left(), 1.0) << c.what;
        EXPECT_NEAR(ink.top(), printablePx.top(), 1.0) << c.what;
        // Poppler rounds an image's edges outwards, so its size is measured from the first
        // inked pixel to the last rather than across both.
        const double width = ink.right() - ink.left();
        const double height = ink.bottom() - ink.top();
        EXPECT_NEAR(width, expected.width(), 1.0) << c.what;
        EXPECT_NEAR(height, expected.height(), 1.0) << c.what;
        // Aspect kept within a pixel, the shorter side measured against the longer.
        if (picture.width() >= picture.height())
            EXPECT_NEAR(height, width * picture.height() / picture.width(), 1.0) << c.what;
        else
            EXPECT_NEAR(width, height * picture.width() / picture.height(), 1.0) << c.what;
        // Upright: red at the top-left, blue at the bottom-right.
        const QRgb topLeft = page.pixel(ink.left() + ink.width() / 16, ink.top() + ink.height() / 16);
        const QRgb bottomRight = page.pixel(ink.right() - ink.width() / 16, ink.bottom() - ink.height() / 16);
        EXPECT_GT(qRed(topLeft), 150) << c.what;
        EXPECT_GT(qBlue(bottomRight), 80) << c.what;
        EXPECT_LT(qRed(bottomRight), 60) << c.what;
    }
}

TEST(PrintToPdf, EmptyPicturePrintsNothing) {
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("empty.pdf"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    EXPECT_FALSE(printFitted(printer, QImage()));
    EXPECT_FALSE(QFile::exists(pdf));
}

} // namespace
