/*
 * Checks how a language section's "key=text" entries become texts. lookUpText and findText read
 * one key from the entries. applyTexts walks the entries in file order and hands each text to
 * every target registered for its key. The tables show what counts as a key: the first four
 * characters of an entry, matched case-sensitively and without trimming. The text is whatever
 * follows the first equals sign.
 */
#include "lang/apply_texts.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Each case goes through both lookups: findText has a value exactly when lookUpText does not fall
// back, so an empty text ("F100" or "F100=") still counts as found; "F1000=y" matches "F100"
// because only four characters are compared.
TEST(LookUpText, LastEntryOfTheKeyWinsElseTheFallback) {
    const struct {
        const char* name;
        QStringList entries;
        QString key;
        QString result;
    } cases[] = {
        {"no entries", {}, "F100", "fallback"},
        {"plain entry", {"F100=Fichier"}, "F100", "Fichier"},
        {"lower case key matches nothing", {"f100=Fichier"}, "F100", "fallback"},
        {"no equals sign gives the empty text", {"F100"}, "F100", ""},
        {"text after the first equals sign", {"F100=a=b"}, "F100", "a=b"},
        {"empty text", {"F100="}, "F100", ""},
        {"the later of two entries", {"F100=first", "F101=x", "F100=second"}, "F100", "second"},
        {"other keys only", {"F101=x", "F1000=y"}, "F102", "fallback"},
        {"key is the first four characters", {"F1000=y"}, "F100", "y"},
        {"shorter entry", {"F10"}, "F100", "fallback"},
        {"blank before the key", {" F100=x"}, "F100", "fallback"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lang::lookUpText(c.entries, c.key, "fallback"), c.result) << c.name;
        EXPECT_EQ(Lang::findText(c.entries, c.key).has_value(), c.result != u"fallback") << c.name;
    }
}

TEST(ApplyTexts, EntriesInFileOrderEachToEveryTargetOfItsKey) {
    QStringList calls;
    // record makes one callback per target name; each call appends "name:text", so the order of
    // calls across all targets can be compared at the end, and returning true lets applyTexts go
    // on.
    const auto record = [&calls](const char* target) {
        return [&calls, target](const QString& text) {
            calls << QLatin1String(target) + u':' + text;
            return true;
        };
    };
    const std::vector<Lang::TextTarget> targets = {
        {Lang::TextKey::FileMenu, record("fich")},
        {Lang::TextKey::Quit, record("quit")},
        {Lang::TextKey::Quit, record("button10")},
        {Lang::TextKey::About, record("ap")},
    };
    // Traced: F103 reaches both Quit targets in table order, f100 matches nothing, F100 reaches
    // fich once per entry, F104 has no target, and F105 with no equals sign hands About the empty
    // text.
    const QStringList entries = {"F103=Quit", "f100=lower", "F100=File", "F104=Help", "F100=File 2", "F105"};
    EXPECT_TRUE(Lang::applyTexts(entries, targets));
    EXPECT_EQ(calls, QStringList({"quit:Quit", "button10:Quit", "fich:File", "fich:File 2", "ap:"}));
}

TEST(ApplyTexts, StopsAtTheFirstFailingTarget) {
    QStringList calls;
    const std::vector<Lang::TextTarget> targets = {
        {Lang::TextKey::FileMenu,
         [&calls](const QString& text) {
             calls << "fich:" + text;
             return !text.isEmpty();
         }},
        {Lang::TextKey::FileMenu, [&calls](const QString& text) { return calls << "second:" + text, true; }},
        {Lang::TextKey::Save, [&calls](const QString& text) { return calls << "enreg:" + text, true; }},
    };
    // F101 reaches enreg first; then F100 with an empty text makes fich return false, so the
    // second FileMenu target and the later F101 entry are never called and the result is false.
    EXPECT_FALSE(Lang::applyTexts({"F101=Save", "F100=", "F101=Later"}, targets));
    EXPECT_EQ(calls, QStringList({"enreg:Save", "fich:"}));
    calls.clear();
    // An empty entry list calls no target and still counts as success.
    EXPECT_TRUE(Lang::applyTexts({}, targets));
    EXPECT_TRUE(calls.isEmpty());
}

} // namespace
