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

} // namespace
