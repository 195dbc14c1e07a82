#include "app/settings.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(Settings, KeyPathIsBuiltFromTheProductName) {
    EXPECT_EQ(Settings::keyPath(QStringLiteral("Glanzer")),
              QStringLiteral("HKEY_LOCAL_MACHINE\\software\\Glanzer\\Glanzer"));
}

// Only values the program reads have defaults; the names are those stored files already hold.
TEST(Settings, DefaultsInTheirOrder) {
    const std::vector<Settings::Default> d = Settings::defaults();
    const QStringList names = {"Langu", "clé1", "clé2", "clé3", "MailSMTP", "MailEnvoiDe"};
    const QStringList texts = {"Français", "1", "2", "17", "", ""};
    ASSERT_EQ(d.size(), std::size_t(names.size()));
    for (std::size_t i = 0; i < d.size(); ++i) {
        EXPECT_EQ(d[i].name, names[qsizetype(i)]);
        EXPECT_EQ(d[i].text, texts[qsizetype(i)]);
    }
}

} // namespace
