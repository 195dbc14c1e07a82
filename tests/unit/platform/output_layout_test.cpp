#include "capture/rubber_band.h"
#include "platform/output_layout.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>

using namespace glanzer;

void PrintTo(const QRect& r, std::ostream* os) {
    *os << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
}

namespace {

TEST(OutputLayout, EachOutputsPartOfTheDesktopsPictureInItsPixels) {
    struct Case {
        const char* name;
        QList<OutputPlace> outputs;
        QSize picture;
        std::optional<QList<QRect>> parts;
    };
    const Case cases[] = {
        {"one output, scale 1", {{{0, 0, 1920, 1080}, 1}}, {1920, 1080}, QList<QRect>{{0, 0, 1920, 1080}}},
        {"scale 2", {{{0, 0, 960, 540}, 2}}, {1920, 1080}, QList<QRect>{{0, 0, 1920, 1080}}},
        // The toolkit knows a fractional scale as the next whole number; the picture is native.
        {"scale 1.5 known as 2", {{{0, 0, 1280, 720}, 2}}, {1920, 1080}, QList<QRect>{{0, 0, 1920, 1080}}},
        {"scale 1.5 known as 1.5",
         {{{0, 0, 1280, 720}, 1.5}},
         {1920, 1080},
         QList<QRect>{{0, 0, 1920, 1080}}},
        {"two side by side",
         {{{0, 0, 1920, 1080}, 1}, {{1920, 0, 1920, 1080}, 1}},
         {3840, 1080},
         QList<QRect>{{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}}},
        {"the primary one on the right, the other shorter",
         {{{800, 0, 1920, 1080}, 1}, {{0, 0, 800, 600}, 1}},
         {2720, 1080},
         QList<QRect>{{800, 0, 1920, 1080}, {0, 0, 800, 600}}},
        // The desktop composes at the highest scale: the output at 1.5 is drawn at 2 there.
        {"1.5 and 2 side by side",
         {{{0, 0, 1280, 720}, 2}, {{1280, 0, 960, 540}, 2}},
         {4480, 1440},
         QList<QRect>{{0, 0, 2560, 1440}, {2560, 0, 1920, 1080}}},
        {"a layout off the origin",
         {{{-1000, 50, 1000, 500}, 1}},
         {1000, 500},
         QList<QRect>{{0, 0, 1000, 500}}},
        // Edges that fall between pixels round the same way on both sides: no gap, no overlap.
        {"scale 1.25 at an odd edge",
         {{{0, 0, 1001, 700}, 2}, {{1001, 0, 1001, 700}, 2}},
         {2503, 875},
         QList<QRect>{{0, 0, 1252, 875}, {1252, 0, 1251, 875}}},
        {"picture of another shape", {{{0, 0, 1920, 1080}, 1}}, {1920, 1200}, std::nullopt},
        {"picture too small for the scale", {{{0, 0, 1920, 1080}, 1}}, {960, 540}, std::nullopt},
        {"picture larger than the highest scale", {{{0, 0, 960, 540}, 1}}, {1920, 1080}, std::nullopt},
        {"picture of one output of two",
         {{{0, 0, 1920, 1080}, 1}, {{1920, 0, 1920, 1080}, 1}},
         {1920, 1080},
         std::nullopt},
        {"no output", {}, {1920, 1080}, std::nullopt},
        {"an output of no size", {{{0, 0, 0, 0}, 1}}, {1920, 1080}, std::nullopt},
        {"no picture", {{{0, 0, 1920, 1080}, 1}}, {0, 0}, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<QList<QRect>> parts = pictureParts(c.outputs, c.picture);
        ASSERT_EQ(parts.has_value(), c.parts.has_value()) << c.name;
        if (parts) {
            EXPECT_EQ(*parts, *c.parts) << c.name;
        }
    }
}

// A drag over an output's logical coordinates selects the picture's pixels under it, whatever
// the scale; a drag that leaves the output ends at its edge.
TEST(OutputLayout, ALogicalDragGivesTheNativePixelsUnderIt) {
    struct Case {
        const char* name;
        QPointF from, to;
        qreal scale;
        QSize part;
        QRect crop;
    };
    const Case cases[] = {
        {"scale 1", {30, 20}, {330, 170}, 1, {1920, 1080}, {30, 20, 300, 150}},
        {"scale 2", {30, 20}, {330, 170}, 2, {1920, 1080}, {60, 40, 600, 300}},
        {"scale 1.5", {30, 20}, {330, 170}, 1.5, {1920, 1080}, {45, 30, 450, 225}},
        {"scale 1.5, drawn backwards", {330, 170}, {30, 20}, 1.5, {1920, 1080}, {45, 30, 450, 225}},
        // Half a logical pixel at 1.5 is three quarters of a picture pixel: the nearest one.
        {"scale 1.5 between pixels", {10.5, 10}, {20.5, 21}, 1.5, {1920, 1080}, {16, 15, 15, 17}},
        {"to the far edge at 1.5", {1200, 700}, {1280, 720}, 1.5, {1920, 1080}, {1800, 1050, 120, 30}},
        {"past the far edge", {1200, 700}, {1500, 900}, 1.5, {1920, 1080}, {1800, 1050, 120, 30}},
        {"the picture smaller than the output", {10, 10}, {500, 500}, 1, {300, 200}, {10, 10, 290, 190}},
        {"a click", {10, 10}, {11, 11}, 1, {300, 200}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RubberBandRules::nativeCrop(c.from, c.to, c.scale, c.part), c.crop) << c.name;
}

TEST(OutputLayout, ADragStaysOnTheMonitorWhereItStarts) {
    const QList<QRect> monitors = {{0, 0, 1920, 1080}, {1920, 0, 1280, 1024}};
    struct Case {
        QPoint anchor, corner, kept;
    };
    const Case cases[] = {
        {{100, 100}, {2500, 500}, {1920, 500}},     // leaves the first to the right
        {{2000, 100}, {100, 1070}, {1920, 1024}},   // leaves the second to the left and below
        {{2000, 100}, {2100, 200}, {2100, 200}},    // within
        {{1919, 1079}, {1920, 1080}, {1920, 1080}}, // to the far corner, which is past the last pixel
        {{5000, 10}, {6000, 20}, {6000, 20}},       // an anchor on no monitor
    };
    for (const Case& c : cases) {
        const RubberBand kept = RubberBandRules::keptOnOutput({c.anchor, c.corner, true}, monitors);
        EXPECT_EQ(kept.corner, c.kept) << c.anchor.x() << "," << c.anchor.y();
        EXPECT_EQ(kept.anchor, c.anchor);
    }
}

} // namespace
