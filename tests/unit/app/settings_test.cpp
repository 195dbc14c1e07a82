#include "app/settings.h"

#include <gtest/gtest.h>

namespace {

TEST(Settings, KeyPathIsBuiltFromTheProductName) {
    EXPECT_EQ(Settings::keyPath(QStringLiteral("Glanzer")),
              QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer"));
}

TEST(Settings, DefaultsInTheirOrder) {
    const auto d = Settings::defaults(QStringLiteral("Glanzer"));
    const QStringList names = {"NomLogiciel", "Langu",    "clé1",       "clé2",        "clé3",
                               "MailUser",    "MailSMTP", "MailEnvoiA", "MailEnvoiDe", "Mailsujet"};
    const QStringList texts = {"Glanzer", "Français", "1", "2", "17", "0", "", "", "", ""};
    for (size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].name, names[int(i)]);
        EXPECT_EQ(d[i].text, texts[int(i)]);
    }
}

TEST(Settings, DefaultPositionsNameCtrlShiftR) {
    EXPECT_EQ(Settings::modifier1Items().at(1), QStringLiteral("CTRL"));
    EXPECT_EQ(Settings::modifier2Items().at(2), QStringLiteral("SHIFT"));
    EXPECT_EQ(Settings::keyItems().size(), 26);
    EXPECT_EQ(Settings::keyItems().at(17), QStringLiteral("R"));
}

TEST(Settings, ListPosition) {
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

} // namespace
