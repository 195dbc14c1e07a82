/*
 * Checks how the language menu and the selected section are chosen from the file's section names
 * and the stored language name. At start-up the menu lists the names, or only "Français" when
 * there are none. The checked item is the stored name's first match, or else item 0. The selected
 * section is its last match, or -1 when there is none. languageToSelect does the same last-match
 * search when a name is picked.
 */
#include "lang/language_choice.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// The last case shows that checked and selected can differ: with "A" at 0 and 2, the menu ticks
// item 0 while the texts come from section 2.
TEST(LanguageChoice, AtStartUp) {
    const struct {
        const char* name;
        QStringList names;
        QString stored;
        QStringList menu;
        int checked;
        int selected;
    } cases[] = {
        {"no language file", {}, "Français", {"Français"}, 0, -1},
        {"stored language present", {"Français", "English"}, "English", {"Français", "English"}, 1, 1},
        {"stored language absent", {"Français", "English"}, "Deutsch", {"Français", "English"}, 0, -1},
        {"names compared exactly", {"Français", "English"}, "english", {"Français", "English"}, 0, -1},
        {"empty stored language", {"Français", "English"}, "", {"Français", "English"}, 0, -1},
        {"same name twice: first checked, last selected", {"A", "B", "A"}, "A", {"A", "B", "A"}, 0, 2},
    };
    for (const auto& c : cases) {
        const Lang::StartupChoice choice = Lang::chooseStartupLanguage(c.names, c.stored);
        EXPECT_EQ(choice.menu, c.menu) << c.name;
        EXPECT_EQ(choice.checked, c.checked) << c.name;
        EXPECT_EQ(choice.selected, c.selected) << c.name;
    }
}

TEST(LanguageChoice, OnPick) {
    EXPECT_EQ(Lang::languageToSelect({"Français", "English"}, "English"), 1);
    // A repeated name gives its last index, as at start-up.
    EXPECT_EQ(Lang::languageToSelect({"A", "B", "A"}, "A"), 2);
    EXPECT_EQ(Lang::languageToSelect({}, "Français"), -1);
}

} // namespace
