/*
 * Checks readFields, which splits a language file's text into fields as sequential file input
 * reads them. A comma or a line end (CR LF, lone LF or lone CR) ends a field. Leading blanks are
 * skipped and trailing ones dropped. A field opening with a quote runs to the closing quote,
 * commas and line breaks included, and anything after that quote up to the next separator is
 * discarded.
 */
#include "lang/field_reader.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

struct FieldCase {
    const char* name;
    QString text;
    QStringList fields;
};

// Traced on "a,\r\nb": the comma ends "a", the line end then ends an empty field, and "b" ends
// with the text, giving three fields; a line end right after a field only closes it, so "\r\n"
// alone gives one empty field, not two.
TEST(FieldReader, SplitsFieldsAsSequentialInputDoes) {
    const FieldCase cases[] = {
        {"empty text", "", {}},
        {"one empty line", "\r\n", {""}},
        {"no line end at the end", "F100=a", {"F100=a"}},
        {"CR LF lines", "[English]\r\nF100=File\r\n", {"[English]", "F100=File"}},
        {"lone LF lines", "[English]\nF100=File\n", {"[English]", "F100=File"}},
        {"lone CR lines", "[English]\rF100=File", {"[English]", "F100=File"}},
        {"comma splits an entry", "F100=Fichier, sauvegarde\r\n", {"F100=Fichier", "sauvegarde"}},
        {"quoted comma", "\"F100=Fichier, sauvegarde\"\r\nF101=b", {"F100=Fichier, sauvegarde", "F101=b"}},
        {"blank lines give empty fields", "\r\n\r\nF100=a\r\n\r\n", {"", "", "F100=a", ""}},
        {"leading blanks skipped", "   F100=a\r\n\t F101=b", {"F100=a", "F101=b"}},
        {"trailing blanks dropped", "[English]  \r\nF100=a b \t\r\n", {"[English]", "F100=a b"}},
        {"blanks only", "   \r\n", {""}},
        {"quoted keeps its blanks", "\"  a  \"", {"  a  "}},
        {"comma at line end", "a,\r\nb", {"a", "", "b"}},
        {"comma at the end", "a,", {"a", ""}},
        {"commas only", ",,", {"", "", ""}},
        {"quoted runs over lines", "\"x\r\ny\",z", {"x\r\ny", "z"}},
        {"text after the closing quote dropped", "\"a\"junk,b\r\n\"c\" d\r\ne", {"a", "b", "c", "e"}},
        {"quote inside an unquoted field", "F100=say \"hi\"\r\n", {"F100=say \"hi\""}},
        {"unterminated quote runs to the end",
         "F100=a\r\n\"F101=b, c\r\nF102=d",
         {"F100=a", "F101=b, c\r\nF102=d"}},
        {"empty quoted field", "\"\",x", {"", "x"}},
        {"lone quote at the end", "a\r\n\"", {"a", ""}},
    };
    for (const FieldCase& c : cases)
        EXPECT_EQ(Lang::readFields(c.text), c.fields) << c.name;
}

// Long inputs must come back whole: the first line gives 100 005 characters, the comma splits the
// second line into two 100 000-character fields, and 200 000 commas give one field more than there
// are commas, the last being empty.
TEST(FieldReader, LongLinesAndManyFieldsAreReadWhole) {
    const QString line(100'000, u'x');
    const QString text = QStringLiteral("F100=") + line + QStringLiteral("\r\n") + line + u',' + line;
    const QStringList fields = Lang::readFields(text);
    ASSERT_EQ(fields.size(), 3);
    EXPECT_EQ(fields[0].size(), 100'005);
    EXPECT_EQ(fields[1], line);
    EXPECT_EQ(fields[2], line);

    const QString commas(200'000, u',');
    EXPECT_EQ(Lang::readFields(commas).size(), 200'001);
}

} // namespace
