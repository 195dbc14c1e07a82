#include "viewer/fitting.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

// 1280 × 1024 pixels at 15 twips per pixel.
constexpr double screenWidth = 1280 * 15;
constexpr double screenHeight = 1024 * 15;

struct Case {
    const char* name;
    double pictureWidth, pictureHeight; // pixels
    double x, y, width, height;         // twips
};

TEST(Fitting, PlacesTheCaptureOnTheScreen) {
    const double r2 = 15360.0 / 17600.0;
    const Case cases[] = {
        {"smaller both ways: natural size, centred", 640, 480, 4800, 4080, 9600, 7200},
        {"2000 x 1000: fills the width, centred vertically", 2000, 1000, 0, 2880, 19200, 9600},
        {"1200 x 1100: width first, then too tall, fitted to the height", 1200, 1100,
         (19200 - r2 * 19200) / 2, 0, r2 * 19200, 15360},
        {"square: like a wide one, ends fitted to the height", 1100, 1100, 1920, 0, 15360, 15360},
        {"as wide as the screen: scaled with r = 1, not natural", 1280, 500, 0, 3930, 19200, 7500},
        {"as tall as the screen but narrower: scaled", 500, 1024, (19200 - 7500) / 2.0, 0, 7500, 15360},
        {"taller than wide: fitted to the height", 500, 2000, 7680, 0, 3840, 15360},
        {"taller than wide is not checked on the width", 1200, 1250,
         (19200 - 1200 * 15 * 15360.0 / 18750) / 2, 0, 1200 * 15 * 15360.0 / 18750, 15360},
    };
    for (const Case& c : cases) {
        const std::optional<Fitting::Placement> p =
            Fitting::place(c.pictureWidth * 15, c.pictureHeight * 15, screenWidth, screenHeight);
        ASSERT_TRUE(p.has_value()) << c.name;
        EXPECT_DOUBLE_EQ(p->x, c.x) << c.name;
        EXPECT_DOUBLE_EQ(p->y, c.y) << c.name;
        EXPECT_DOUBLE_EQ(p->width, c.width) << c.name;
        EXPECT_DOUBLE_EQ(p->height, c.height) << c.name;
        EXPECT_EQ(p->sourceHeight, c.pictureHeight * 15) << c.name;
    }
}

TEST(Fitting, RoundsTheHeightToEvenTies) {
    // 19200 / 2000 * 7.5 → 72.0; 19200 / 38400 × 25 = 12.5 rounds to 12.
    const std::optional<Fitting::Placement> p = Fitting::place(38400, 25, 19200, 15360);
    ASSERT_TRUE(p.has_value());
    EXPECT_EQ(p->height, 12);
    EXPECT_EQ(Fitting::nearest(13.5), 14);
    EXPECT_EQ(Fitting::nearest(-0.5), 0);
}

TEST(Fitting, HeightsBeyondSixteenBitsArePlaced) {
    EXPECT_EQ(Fitting::nearest(32767.5), 32768);
    EXPECT_FALSE(Fitting::nearest(3e9).has_value());
    // A picture taller than 32767 twips on a portrait screen taller still: natural size.
    const std::optional<Fitting::Placement> tall = Fitting::place(1000 * 15, 2200 * 15, 1080 * 15, 3840 * 15);
    ASSERT_TRUE(tall.has_value());
    EXPECT_EQ(tall->height, 2200 * 15);
    EXPECT_EQ(tall->sourceHeight, 2200 * 15);
    // A square on a wide 4K screen: fitted to the width it is 57600 twips tall, then to the height.
    const std::optional<Fitting::Placement> square =
        Fitting::place(3000 * 15, 3000 * 15, 3840 * 15, 2160 * 15);
    ASSERT_TRUE(square.has_value());
    EXPECT_EQ(square->height, 2160 * 15);
    EXPECT_DOUBLE_EQ(square->width, 2160 * 15);
    EXPECT_DOUBLE_EQ(square->x, (3840 - 2160) * 15 / 2.0);
    EXPECT_DOUBLE_EQ(square->y, 0);
}

} // namespace
