/*
 * Checks KeyRowLayout::place on a row of three lists with a narrower part between each two. A list
 * widens to what its entries need but never below its designed width, and each part after it moves
 * right by the same amount. A row that would pass the frame's right edge shifts left until its
 * last list ends there, but never past the left margin.
 */
#include "app/key_row_layout.h"

#include <gtest/gtest.h>

namespace {

// The designed row: three lists of 57 pixels with a "+" of 25 between each two.
const QList<QRect> designed = {QRect(40, 48, 57, 21), QRect(96, 50, 25, 17), QRect(120, 48, 57, 21),
                               QRect(176, 50, 25, 17), QRect(200, 48, 57, 21)};

TEST(KeyRowLayout, ListsGrowToTheirEntriesAndTheRowStaysInItsFrame) {
    struct Case {
        const char* name;
        QList<int> needed;
        int right;
        QList<int> lefts;  // of the five parts
        QList<int> widths; // of the three lists
    };
    const Case cases[] = {
        {"everything fits", {50, 57, 20}, 289, {40, 96, 120, 176, 200}, {57, 57, 57}},
        {"the second list grows", {50, 70, 20}, 289, {40, 96, 120, 189, 213}, {57, 70, 57}},
        {"two lists grow", {62, 70, 20}, 289, {40, 101, 125, 194, 218}, {62, 70, 57}},
        {"the row moves left to stay inside", {80, 90, 20}, 289, {17, 96, 120, 209, 233}, {80, 90, 57}},
        {"no further left than the frame's margin",
         {150, 150, 20},
         289,
         {8, 157, 181, 330, 354},
         {150, 150, 57}},
    };
    // In the last case the lists need 150, so the row would end at 442. Shifting it back to 289
    // would start it at -113, so it stops at the margin 8 and reaches past 289 instead.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QList<QRect> places =
            KeyRowLayout::place({.designed = designed, .needed = c.needed, .left = 8, .right = c.right});
        ASSERT_EQ(places.size(), 5);
        QList<int> lefts, widths;
        for (int i = 0; i < 5; ++i) {
            lefts << places[i].left();
            EXPECT_EQ(places[i].top(), designed[i].top());
            EXPECT_EQ(places[i].height(), designed[i].height());
            if (i % 2 == 0)
                widths << places[i].width();
            else
                EXPECT_EQ(places[i].width(), designed[i].width());
        }
        EXPECT_EQ(lefts, c.lefts);
        EXPECT_EQ(widths, c.widths);
    }
}

} // namespace
