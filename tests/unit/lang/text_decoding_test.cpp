/*
 * Checks how a language file's bytes become text. Valid UTF-8 is decoded as UTF-8 after one
 * leading byte-order mark is dropped. Any input with even one invalid sequence is decoded byte by
 * byte as Windows-1252. Each case pairs isValidUtf8 with the text expected.
 */
#include "lang/text_decoding.h"
#include "lang/windows1252.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString text;
    bool utf8;
};

// Overlong forms, surrogates, values above U+10FFFF, cut-off sequences and stray continuation
// bytes all count as invalid, so the whole input falls back to one character per byte; NUL bytes
// are valid and kept, and a second byte-order mark stays as U+FEFF.
TEST(TextDecoding, Utf8WhenValidElseWindows1252) {
    const DecodeCase cases[] = {
        {"ASCII", "[English]", QStringLiteral("[English]"), true},
        {"Windows-1252 accent",
         "[Fran\xe7"
         "ais]",
         QStringLiteral("[Français]"), false},
        {"UTF-8 accent",
         "[Fran\xc3\xa7"
         "ais]",
         QStringLiteral("[Français]"), true},
        {"UTF-8 with byte-order mark",
         "\xef\xbb\xbf[Fran\xc3\xa7"
         "ais]",
         QStringLiteral("[Français]"), true},
        {"byte-order mark alone", "\xef\xbb\xbf", QString(), true},
        {"only the first byte-order mark goes", "\xef\xbb\xbf\xef\xbb\xbf[A]", QStringLiteral("\uFEFF[A]"),
         true},
        {"four-byte UTF-8", "\xf0\x9f\x98\x80", QStringLiteral("\U0001F600"), true},
        {"Windows-1252 high table", "\x80\x8c\x93\x94\x9f", QStringLiteral("€Œ“”Ÿ"), false},
        {"unassigned bytes stay C1 controls", QByteArray("\x81\x8d\x8f\x90\x9d"),
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D"), false},
        {"cut-off sequence", "caf\xc3", QStringLiteral("cafÃ"), false},
        {"overlong slash", "\xc0\xaf", QStringLiteral("À¯"), false},
        {"overlong three bytes", "\xe0\x80\xaf", QStringLiteral("à€¯"), false},
        {"surrogate", "\xed\xa0\x80", QStringLiteral("í\u00A0€"), false},
        {"above U+10FFFF", "\xf4\x90\x80\x80", QStringLiteral("ô\u0090€€"), false},
        {"lone continuation byte", "a\xa9", QStringLiteral("a©"), false},
        {"NUL bytes", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3), true},
    };
    for (const DecodeCase& c : cases) {
        EXPECT_EQ(Lang::isValidUtf8(c.bytes), c.utf8) << c.name;
        EXPECT_EQ(Lang::decodeLanguageFile(c.bytes), c.text) << c.name;
    }
}

// The 256 bytes in order are not valid UTF-8, so the whole input must decode exactly as
// Windows1252::decode does.
TEST(TextDecoding, EveryByteOfAFileThatIsNotUtf8IsOneWindows1252Character) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(Lang::decodeLanguageFile(all), Windows1252::decode(all));
}

} // namespace
