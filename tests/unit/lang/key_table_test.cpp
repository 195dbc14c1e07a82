#include "lang/key_table.h"
#include "lang/language_file.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyTable, HoldsF100ToF137ThenF180ToF219InOrder) {
    const auto table = Lang::keyTable();
    ASSERT_EQ(table.size(), 78u);
    for (size_t i = 0; i < table.size(); ++i) {
        EXPECT_EQ(table[i].key, QStringLiteral("F%1").arg(i < 38 ? 100 + i : 180 + i - 38)) << i;
        EXPECT_FALSE(table[i].french.isEmpty()) << i;
    }
    EXPECT_EQ(Lang::builtInText(u"F120"), QStringLiteral("Commandes clavier pour Capture   :"));
    EXPECT_EQ(Lang::builtInText(u"F128"), QStringLiteral("Erreur inatendue !"));
    EXPECT_EQ(Lang::builtInText(u"F138"), QString());
    EXPECT_EQ(Lang::builtInText(u"f100"), QString());
}

// The shipped file: French exactly as built in, and every other language complete.
TEST(KeyTable, ShippedLanguageFileIsComplete) {
    const auto text =
        Lang::readLanguageFile(TestEnv::sourceDir() + QStringLiteral("/resources/glanzerlang.ini"));
    ASSERT_TRUE(text);
    const QStringList names = Lang::languageNames(*text);
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), QStringList({"Français", "English"}));

    QStringList french;
    for (const Lang::KeyText& k : Lang::keyTable())
        french << k.key.toString() + u'=' + k.french.toString();
    EXPECT_EQ(Lang::sectionEntries(*text, names[0], names[1]), french);

    for (int i = 1; i < names.size(); ++i) {
        const QStringList entries = Lang::sectionEntries(*text, names[i], names.value(i + 1));
        QStringList keys;
        for (const QString& entry : entries) {
            keys << entry.left(4);
            EXPECT_GT(entry.size(), 5) << entry.toStdString();
            EXPECT_EQ(entry[4], u'=') << entry.toStdString();
        }
        QStringList expected;
        for (const Lang::KeyText& k : Lang::keyTable())
            expected << k.key.toString();
        EXPECT_EQ(keys, expected) << names[i].toStdString();
    }
}

} // namespace
