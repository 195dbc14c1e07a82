// The key combination in the form the desktop's shortcut portal takes.
#include "platform/desktop_shortcut.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Each case gives two modifiers and a letter. An empty modifier is dropped along with its plus
// sign. The letter comes out in lower case. An empty letter makes the whole trigger empty, even
// when modifiers are set.
TEST(DesktopTrigger, FromTheCombinationsParts) {
    const struct {
        const char* modifier1;
        const char* modifier2;
        const char* letter;
        const char* trigger;
    } cases[] = {
        {"CTRL", "SHIFT", "R", "CTRL+SHIFT+r"},
        {"CTRL", "ALT", "A", "CTRL+ALT+a"},
        {"", "SHIFT", "Z", "SHIFT+z"},
        {"CTRL", "", "Q", "CTRL+q"},
        {"", "", "M", "m"},
        {"CTRL", "SHIFT", "", ""},
    };
    // The expected trigger is streamed on failure so that the failing row can be identified.
    for (const auto& c : cases)
        EXPECT_EQ(desktopTrigger(QString::fromLatin1(c.modifier1), QString::fromLatin1(c.modifier2),
                                 QString::fromLatin1(c.letter)),
                  QString::fromLatin1(c.trigger))
            << c.trigger;
}

} // namespace
