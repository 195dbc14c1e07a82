#include "lang/key_table.h"
#include "lang/language_file.h"
#include "lang/language_locale.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

// The original keys follow each other; later ones come in ranges of their own, in order.
TEST(KeyTable, HoldsEveryKeyOnceInIncreasingOrder) {
    const auto table = Lang::keyTable();
    ASSERT_GE(table.size(), 38u);
    for (size_t i = 0; i < table.size(); ++i) {
        if (i < 38)
            EXPECT_EQ(table[i].key, QStringLiteral("F%1").arg(100 + i)) << i;
        else
            EXPECT_GT(table[i].key.mid(1).toInt(), table[i - 1].key.mid(1).toInt()) << i;
        EXPECT_EQ(table[i].key.size(), 4) << i;
        EXPECT_FALSE(table[i].french.isEmpty()) << i;
    }
    EXPECT_EQ(Lang::builtInText(u"F120"), QStringLiteral("Commandes clavier pour Capture   :"));
    EXPECT_EQ(Lang::builtInText(u"F128"), QStringLiteral("Erreur inatendue !"));
    EXPECT_EQ(Lang::builtInText(u"F138"),
              QStringLiteral("La capture n'a pas pu être enregistrée dans le fichier"));
    EXPECT_EQ(Lang::builtInText(u"F99"), QString());
    EXPECT_EQ(Lang::builtInText(u"f100"), QString());
}

// The shipped file: French exactly as built in, and every other language complete; each section
// names its locale.
TEST(KeyTable, ShippedLanguageFileIsComplete) {
    const auto text =
        Lang::readLanguageFile(TestEnv::sourceDir() + QStringLiteral("/resources/glanzerlang.ini"));
    ASSERT_TRUE(text);
    const QStringList names = Lang::languageNames(*text);
    ASSERT_EQ(names, QStringList({"Français", "English", "Deutsch"}));
    const QStringList locales = {"fr", "en", "de"};

    QStringList french;
    for (const Lang::KeyText& k : Lang::keyTable())
        french << k.key.toString() + u'=' + k.french.toString();
    QStringList expectedKeys;
    for (const Lang::KeyText& k : Lang::keyTable())
        expectedKeys << k.key.toString();

    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        QStringList entries = Lang::sectionEntries(*text, names[i], names.value(i + 1));
        EXPECT_EQ(Lang::localeEntry(entries), locales[i]);
        entries.removeIf([](const QString& entry) { return entry.startsWith(u"Locale="); });
        if (i == 0) {
            EXPECT_EQ(entries, french);
            continue;
        }
        QStringList keys;
        for (const QString& entry : entries) {
            keys << entry.left(4);
            EXPECT_GT(entry.size(), 5) << entry.toStdString();
            EXPECT_EQ(entry[4], u'=') << entry.toStdString();
        }
        EXPECT_EQ(keys, expectedKeys);
    }
}

} // namespace
