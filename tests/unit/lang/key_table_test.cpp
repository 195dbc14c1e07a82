/*
 * Checks the table tying each TextKey name to its stored key such as "F100" and to its built-in
 * French text, and the lookups built on that table. It also covers LanguageTexts, which loads a
 * language file and gives each text from the selected section, or else from the table. The last
 * test holds the shipped resources/glanzerlang.ini to the table. Its French section must list
 * every key with exactly the built-in text, and every other section must list every key in table
 * order.
 */
#include "lang/key_table.h"
#include "lang/language_file.h"
#include "lang/language_locale.h"
#include "lang/language_texts.h"

#include "tests/support/qstring_printer.h"
#include "tests/support/test_env.h"

#include <QFile>
#include <QMetaEnum>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// The original keys follow each other; later ones come in ranges of their own, in order.
TEST(KeyTable, HoldsEveryKeyOnceInIncreasingOrder) {
    const auto table = Lang::keyTable();
    // F100 to F137 are checked one by one; after them only a strictly rising number is required,
    // so gaps are allowed but a key out of order or repeated is not, and every key has four
    // characters and a non-empty French text.
    ASSERT_GE(table.size(), 38u);
    for (size_t i = 0; i < table.size(); ++i) {
        if (i < 38)
            EXPECT_EQ(table[i].key, QStringLiteral("F%1").arg(100 + i)) << i;
        else
            EXPECT_GT(table[i].key.mid(1).toInt(), table[i - 1].key.mid(1).toInt()) << i;
        EXPECT_EQ(table[i].key.size(), 4) << i;
        EXPECT_FALSE(table[i].french.isEmpty()) << i;
    }
}

// A name added without its entry, or an entry out of place, shows here: every name of TextKey
// has exactly one entry, at the name's own place.
TEST(KeyTable, EveryNameHasOneEntryAtItsPlace) {
    const QMetaEnum names = QMetaEnum::fromType<Lang::TextKey>();
    const auto table = Lang::keyTable();
    ASSERT_EQ(static_cast<size_t>(names.keyCount()), table.size());
    QSet<QString> keys;
    for (int i = 0; i < names.keyCount(); ++i) {
        SCOPED_TRACE(names.key(i));
        // Values must run 0, 1, 2… so a name's value is its table index; keyText must hand back
        // that very entry, checked by address, and textKeyOf must map the stored key back to the
        // name.
        ASSERT_EQ(names.value(i), i);
        const auto name = static_cast<Lang::TextKey>(i);
        EXPECT_EQ(table[i].name, name);
        EXPECT_EQ(&Lang::keyText(name), &table[i]);
        EXPECT_EQ(Lang::textKeyOf(table[i].key), name);
        keys.insert(table[i].key.toString());
    }
    // The set of keys is as large as the table only when no two entries share a key.
    EXPECT_EQ(static_cast<size_t>(keys.size()), table.size());
}

TEST(KeyTable, NamesGiveTheirKeyAndFrenchText) {
    const struct {
        Lang::TextKey name;
        QString key;
        QString french;
    } cases[] = {
        {Lang::TextKey::FileMenu, "F100", "&Fichier"},
        {Lang::TextKey::CaptureKeys, "F120", "Commandes clavier pour Capture   :"},
        {Lang::TextKey::UnexpectedError, "F128", "Erreur inatendue !"},
        {Lang::TextKey::SaveFailure, "F138", "La capture n'a pas pu être enregistrée dans le fichier"},
        {Lang::TextKey::HelpPage, "F152", "aide glanzer.html"},
        {Lang::TextKey::WebSite, "F155", "Site Web : "},
        {Lang::TextKey::Port, "F180", "Port :"},
        {Lang::TextKey::CopyCommand, "F240", "Copier"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lang::storedKey(c.name), c.key);
        EXPECT_EQ(Lang::frenchText(c.name), c.french);
        EXPECT_EQ(Lang::textKeyOf(c.key), c.name);
        EXPECT_EQ(Lang::builtInText(c.key), c.french);
    }
    // The unknown keys are too short, lower case, in a gap between ranges (F179), five characters
    // long, or empty; each gives no name and a null built-in text.
    for (const char* unknown : {"F99", "f100", "F179", "F1000", "F10", ""}) {
        EXPECT_EQ(Lang::textKeyOf(QString::fromLatin1(unknown)), std::nullopt) << unknown;
        EXPECT_EQ(Lang::builtInText(QString::fromLatin1(unknown)), QString()) << unknown;
    }
}

// A text comes from the selected language when it has an entry, even an empty one, and is the
// built-in French text otherwise.
TEST(LanguageTexts, TextByNameFromTheLanguageElseFrench) {
    // F101 appears twice under English, so the later "Save as" is expected, and F103 with nothing
    // after the equals sign gives Quit the empty text rather than its French one.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("glanzerlang.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[French]\r\nF100=Fichier\r\n[English]\r\nF101=Save\r\nF103=\r\nF101=Save as\r\n");
    file.close();

    LanguageTexts texts(path);
    texts.load();
    ASSERT_EQ(texts.languages().size(), 2);
    // Index 1 is English, the second header in the file.
    texts.select(1);
    EXPECT_EQ(texts.text(Lang::TextKey::Save), QStringLiteral("Save as"));
    EXPECT_EQ(texts.text(Lang::TextKey::Quit), QString());
    // Print has no English entry, so its built-in French comes through; FileMenu has an entry only
    // in the unselected French section, and "&Fichier" with its ampersand shows that entry is
    // ignored.
    EXPECT_EQ(texts.text(Lang::TextKey::Print), QStringLiteral("&Imprimer"));
    EXPECT_EQ(texts.text(Lang::TextKey::FileMenu), QStringLiteral("&Fichier"));
    // lookUp goes by stored key and uses its fallback only when the selected section has no entry.
    EXPECT_EQ(texts.lookUp(QStringLiteral("F101"), QStringLiteral("x")), QStringLiteral("Save as"));
    EXPECT_EQ(texts.lookUp(QStringLiteral("F102"), QStringLiteral("x")), QStringLiteral("x"));

    // With no file, every name keeps its built-in French text.
    LanguageTexts none(dir.filePath(QStringLiteral("absent.ini")));
    none.load();
    for (const Lang::KeyText& k : Lang::keyTable())
        EXPECT_EQ(none.text(k.name), k.french.toString()) << k.key.toString().toStdString();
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
        // Each section runs to the next name in the list; names.value(i + 1) is an empty string
        // past the last one, so the last section runs to the end of the file.
        QStringList entries = Lang::sectionEntries(*text, names[i], names.value(i + 1));
        EXPECT_EQ(Lang::localeEntry(entries), locales[i]);
        // The Locale entry is checked on its own and then removed, so what remains can be compared
        // with the key table.
        entries.removeIf([](const QString& entry) { return entry.startsWith(u"Locale="); });
        if (i == 0) {
            // The French section must equal the table entry for entry, in order, with nothing
            // extra.
            EXPECT_EQ(entries, french);
            continue;
        }
        QStringList keys;
        for (const QString& entry : entries) {
            // In other languages the text is free, but each entry must be a four-character key, an
            // equals sign and at least one character; the keys must come in table order, none
            // missing or repeated.
            keys << entry.left(4);
            EXPECT_GT(entry.size(), 5) << entry.toStdString();
            EXPECT_EQ(entry[4], u'=') << entry.toStdString();
        }
        EXPECT_EQ(keys, expectedKeys);
    }
}

} // namespace
