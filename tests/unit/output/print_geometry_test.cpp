/*
 * Tests the two print-layout helpers: printOrientationFor picks a page orientation from the
 * picture's size, and fittedPrintSize scales a picture to the largest size that fits a printable
 * area while keeping its aspect ratio.
 */
#include "output/print_picture.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(PrintGeometry, OrientationFollowsThePictureShape) {
    struct Case {
        QSizeF picture;
        QPageLayout::Orientation expected;
    };
    // Landscape is expected for pictures wider than tall, down to 1281 × 1280, while a square goes
    // portrait.
    for (const Case& c : {Case{{1280, 1024}, QPageLayout::Landscape},
                          {{1281, 1280}, QPageLayout::Landscape},
                          {{120, 700}, QPageLayout::Portrait},
                          {{500, 500}, QPageLayout::Portrait}}) {
        EXPECT_EQ(printOrientationFor(c.picture), c.expected)
            << c.picture.width() << "x" << c.picture.height();
    }
}

// Printable areas in HIMETRIC: A4 less margins, landscape or portrait, and others around
// the 1.25 ratio of a 1280 × 1024 capture.
TEST(PrintGeometry, FillsWidthOrHeightByTheRatios) {
    struct Case {
        const char* what;
        QSizeF picture;
        QSizeF printable;
        QSizeF expected;
    };
    // Worked numbers: 1280 × 1024 has ratio 1.25. On 27700 × 19000 (about 1.46) the height limits,
    // giving a width of 19000 × 1.25 = 23750. On 24000 × 20000 (1.2) the width limits, giving a
    // height of 24000 / 1.25 = 19200. A 100 × 400 picture on 19000 × 27700 gets a width of 27700 ×
    // 0.25 = 6925.
    const Case cases[] = {
        {"1280x1024 on landscape A4 (ratio 1.46): fills the height",
         {1280, 1024},
         {27700, 19000},
         {23750, 19000}},
        {"1280x1024 on a page of ratio exactly 1.25: fills the width",
         {1280, 1024},
         {25000, 20000},
         {25000, 20000}},
        {"1280x1024 on a page of ratio 1.2: fills the width", {1280, 1024}, {24000, 20000}, {24000, 19200}},
        {"tall narrow region on portrait A4: fills the height", {100, 400}, {19000, 27700}, {6925, 27700}},
        {"tall region wider than the page's ratio: fills the width",
         {300, 400},
         {19000, 27700},
         {19000, 19000 * 4.0 / 3}},
        {"square on portrait A4: fills the width", {500, 500}, {19000, 27700}, {19000, 19000}},
        {"one pixel", {1, 1}, {19000, 27700}, {19000, 19000}},
    };
    for (const Case& c : cases) {
        const QSizeF size = fittedPrintSize(c.picture, c.printable);
        EXPECT_NEAR(size.width(), c.expected.width(), 1e-6) << c.what;
        EXPECT_NEAR(size.height(), c.expected.height(), 1e-6) << c.what;
        // Beyond matching the expected size, the result must stay within the printable area and
        // keep the picture's ratio.
        EXPECT_LE(size.width(), c.printable.width() + 1e-9) << c.what;
        EXPECT_LE(size.height(), c.printable.height() + 1e-9) << c.what;
        EXPECT_NEAR(size.width() / size.height(), c.picture.width() / c.picture.height(), 1e-9) << c.what;
    }
}

TEST(PrintGeometry, NothingToFitGivesAnEmptySize) {
    // A zero dimension in either the picture or the page must give an empty size.
    EXPECT_TRUE(fittedPrintSize({0, 0}, {19000, 27700}).isEmpty());
    EXPECT_TRUE(fittedPrintSize({0, 10}, {19000, 27700}).isEmpty());
    EXPECT_TRUE(fittedPrintSize({10, 10}, {0, 27700}).isEmpty());
}

} // namespace
