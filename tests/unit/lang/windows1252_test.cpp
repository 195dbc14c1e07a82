/*
 * Checks the Windows-1252 codec. decode maps each byte to one character. encode maps each
 * character back to one byte and writes "?" for any character the code page lacks. Encoding the
 * decoded bytes must give back the same bytes.
 */
#include "lang/windows1252.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(Windows1252, EveryByteIsOneCharacter) {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    const QString text = Windows1252::decode(all);
    ASSERT_EQ(text.size(), 256);
    for (int b = 0; b < 256; ++b) {
        // Outside 0x80–0x9F the code point equals the byte; inside, every byte maps above 0x7F, to
        // a printable character or, for unassigned bytes, to the C1 control of the same value.
        if (b < 0x80 || b > 0x9F)
            EXPECT_EQ(text[b].unicode(), b) << b;
        else
            EXPECT_GT(text[b].unicode(), 0x7F) << b;
    }
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x8A], QChar(0x0160));
    EXPECT_EQ(text[0x99], QChar(0x2122));
    EXPECT_EQ(Windows1252::encode(text), all);
}

TEST(Windows1252, EveryCharacterBecomesOneByte) {
    const struct {
        QString text;
        QByteArray bytes;
    } cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QStringLiteral("é à ÿ"), "\xe9 \xe0 \xff"},
        {QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ"),
         "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8e\x91\x92\x93\x94\x95\x96\x97\x98\x99\x9a\x9b"
         "\x9c\x9e\x9f"},
        {QStringLiteral("Ω中"), "??"},
        {QString::fromUcs4(U"\U0001F600"), "?"},
        {QString(QChar(0x80)), "?"},
        {QString(QChar(0x81)), "\x81"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Windows1252::encode(c.text), c.bytes) << c.text.toStdString();
        // Cases holding "?" are one-way, so only the others are decoded back; U+0080 becomes "?"
        // because byte 0x80 decodes to the euro sign, while U+0081 keeps its byte.
        if (!c.bytes.contains('?')) {
            EXPECT_EQ(Windows1252::decode(c.bytes), c.text) << c.text.toStdString();
        }
    }
}

} // namespace
