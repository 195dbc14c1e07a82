// The key combination as the settings store it: positions in the options dialog's lists, read
// into the typed combination and shown back as the lists' texts.
#include "app/settings.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

constexpr Qt::KeyboardModifiers none;

TEST(StoredCombination, ListsHoldTheStoredDefaultsCtrlShiftR) {
    const Settings::CombinationLists lists = Settings::combinationLists();
    EXPECT_EQ(lists.modifier1, QStringList({"", "CTRL"}));
    EXPECT_EQ(lists.modifier2, QStringList({"", "ALT", "SHIFT"}));
    ASSERT_EQ(lists.letter.size(), 26);
    EXPECT_EQ(lists.letter.front(), "A");
    EXPECT_EQ(lists.letter.back(), "Z");
    const KeyCombination defaults = Settings::combinationFromStored("1", "2", "17");
    EXPECT_EQ(defaults, (KeyCombination{Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R}));
    const Settings::CombinationTexts texts = Settings::combinationTexts(defaults);
    EXPECT_EQ(texts.modifier1 + u'|' + texts.modifier2 + u'|' + texts.letter, "CTRL|SHIFT|R");
}

TEST(StoredCombination, ListPosition) {
    struct Case {
        const char* stored;
        int count;
        int expected; // -1: no selection
    };
    const Case cases[] = {
        {"0", 2, 0},       {"1", 2, 1},
        {"2", 2, -1},      {"17", 26, 17},
        {"25", 26, 25},    {"26", 26, -1},
        {"-1", 26, -1},    {"abc", 26, -1},
        {"", 26, -1},      {" 3 ", 26, 3},
        {"3x", 26, -1},    {"1.5", 26, -1},
        {"70000", 26, -1}, {"99999999999", 26, -1},
    };
    for (const Case& c : cases) {
        const auto position = Settings::listPosition(QString::fromUtf8(c.stored), c.count);
        EXPECT_EQ(position.value_or(-1), c.expected) << "stored \"" << c.stored << "\"";
    }
}

TEST(StoredCombination, EachStoredFormReadsAndShowsAsItsLists) {
    const struct {
        const char *m1, *m2, *letter;
        KeyCombination expected;
        const char* texts; // the three lists' texts, as the menu entry shows them
    } cases[] = {
        {"1", "2", "17", {Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_R}, "CTRL|SHIFT|R"},
        {"0", "1", "0", {Qt::AltModifier, Qt::Key_A}, "|ALT|A"},
        {"1", "1", "23", {Qt::ControlModifier | Qt::AltModifier, Qt::Key_X}, "CTRL|ALT|X"},
        // A part that cannot be read is left empty; a letter left empty never matches.
        {"abc", "-1", "25", {none, Qt::Key_Z}, "||Z"},
        {"1", "3", "26", {Qt::ControlModifier, std::nullopt}, "CTRL||"},
        {"", "", "", {none, std::nullopt}, "||"},
    };
    for (const auto& c : cases) {
        const KeyCombination read = Settings::combinationFromStored(c.m1, c.m2, c.letter);
        EXPECT_EQ(read, c.expected) << c.m1 << "/" << c.m2 << "/" << c.letter;
        const Settings::CombinationTexts texts = Settings::combinationTexts(read);
        EXPECT_EQ(texts.modifier1 + u'|' + texts.modifier2 + u'|' + texts.letter, QString::fromUtf8(c.texts))
            << c.m1 << "/" << c.m2 << "/" << c.letter;
    }
}

} // namespace
