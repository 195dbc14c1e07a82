/*
 * Checks how Fitting::place sets a picture on a 1280 × 1024 screen, as the table's worked cases
 * show. A picture smaller both ways keeps its natural size and is centred. A wider or square one
 * is fitted to the width first, with its height rounded to a whole number, and then fitted to the
 * height if it is still too tall. A picture taller than wide is fitted to the height directly.
 * Fitting::nearest rounds ties to even and gives no value beyond an int, which also makes place
 * give none.
 */
#include "viewer/fitting.h"

#include <gtest/gtest.h>

#include <optional>

using namespace glanzer;

namespace {

constexpr double screenWidth = 1280;
constexpr double screenHeight = 1024;

// One expected placement: the picture's size and the x, y, width and height it must get.
struct Case {
    const char* name;
    double pictureWidth, pictureHeight;
    double x, y, width, height;
};

TEST(Fitting, PlacesTheCaptureOnTheScreen) {
    // Fitted to the width, 1100 pixels become 1173.3, rounded to 1173, then fitted to the height.
    const double r2 = 1024.0 / 1173;
    // 2000 × 1000 scales by 1280 / 2000 = 0.64 to 640 tall, so y = (1024 − 640) / 2 = 192. A 1100
    // square fitted to the width is 1280 tall, so it is refitted to 1024 × 1024 and x = (1280 −
    // 1024) / 2 = 128. 500 × 2000 becomes 256 wide, so x = 512.
    const Case cases[] = {
        {"smaller both ways: natural size, centred", 640, 480, 320, 272, 640, 480},
        {"2000 x 1000: fills the width, centred vertically", 2000, 1000, 0, 192, 1280, 640},
        {"1200 x 1100: width first, then too tall, fitted to the height", 1200, 1100, (1280 - r2 * 1280) / 2,
         0, r2 * 1280, 1024},
        {"square: like a wide one, ends fitted to the height", 1100, 1100, 128, 0, 1024, 1024},
        {"as wide as the screen: scaled with r = 1, not natural", 1280, 500, 0, 262, 1280, 500},
        {"as tall as the screen but narrower: scaled", 500, 1024, (1280 - 500) / 2.0, 0, 500, 1024},
        {"taller than wide: fitted to the height", 500, 2000, 512, 0, 256, 1024},
        {"taller than wide is not checked on the width", 1200, 1250, (1280 - 1200 * 1024.0 / 1250) / 2, 0,
         1200 * 1024.0 / 1250, 1024},
    };
    for (const Case& c : cases) {
        const std::optional<Fitting::Placement> p =
            Fitting::place(c.pictureWidth, c.pictureHeight, screenWidth, screenHeight);
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(p->x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(p->y, c.y) << c.name;
        EXPECT_DOUBLE_EQ(p->width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(p->height, c.height) << c.name;
        // The placement always reports the picture's own height, whatever height it is shown at.
        EXPECT_EQ(p->sourceHeight, c.pictureHeight) << c.name;
    }
}

TEST(Fitting, RoundsTheHeightToEvenTies) {
    // 1280 / 2560 × 25 = 12.5 rounds to 12.
    const std::optional<Fitting::Placement> p = Fitting::place(2560, 25, 1280, 1024);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->height, 12);
    EXPECT_EQ(Fitting::nearest(13.5), 14);
    EXPECT_EQ(Fitting::nearest(-0.5), 0);
}

TEST(Fitting, HeightsBeyondAnIntAreRefused) {
    // 32768 is just past what a signed 16-bit value holds, and is still given; 3e9 is beyond an
    // int and gives no value.
    EXPECT_EQ(Fitting::nearest(32767.5), 32768);
    EXPECT_FALSE(Fitting::nearest(3e9).has_value());
    EXPECT_FALSE(Fitting::place(100, 3e9, 1280, 1024).has_value());
    // A picture taller than the old 16-bit bound on a portrait screen taller still: natural size.
    const std::optional<Fitting::Placement> tall = Fitting::place(1000, 2200, 1080, 3840);
    ASSERT_TRUE(tall.has_value());
    EXPECT_EQ(tall->height, 2200);
    EXPECT_EQ(tall->sourceHeight, 2200);
    // A square on a wide 4K screen: fitted to the width it is 3840 pixels tall, then to the height.
    const std::optional<Fitting::Placement> square = Fitting::place(3000, 3000, 3840, 2160);
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->height, 2160);
    EXPECT_DOUBLE_EQ(square->width, 2160);
    EXPECT_DOUBLE_EQ(square->x, (3840 - 2160) / 2.0);
    EXPECT_DOUBLE_EQ(square->y, 0);
}

} // namespace
