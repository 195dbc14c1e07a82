/*
 * Checks the mail encoders against fixed expectations: Base64 with line breaks, the Q-encoded
 * subject word and its folding into header lines, the From and To header lines, dot-stuffing for
 * the SMTP data phase, and the refusal of control characters in addresses. The Base64 tests
 * compare against a reference built on Qt's own toBase64, over every length up to 200 and over a
 * random megabyte that must also decode back. The folding test joins the payloads of the folded
 * lines again and compares them with the unfolded encoded word, so folding may neither lose
 * characters nor split an escape.
 */
#include "mail/base64.h"
#include "mail/composition.h"
#include "mail/smtp_protocol.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// Deterministic input whose bytes follow their index (i * 7 + 3, cut to a char), so a failing
// length gives the same bytes on every run.
QByteArray bytesOf(qsizetype n) {
    QByteArray b(n, Qt::Uninitialized);
    for (qsizetype i = 0; i < n; ++i)
        b[i] = char(i * 7 + 3);
    return b;
}

// What the encoding must give: the standard alphabet and padding, a line break after every
// 40th data character counted over the whole text, the padding uncounted.
QByteArray reference(const QByteArray& in) {
    const QByteArray plain = in.toBase64();
    // Counts the trailing '=' so that they can be kept out of the line count; "M" gives "TQ==" and
    // pads 2, so only "TQ" goes through the loop.
    const qsizetype pads = plain.endsWith("==") ? 2 : plain.endsWith('=') ? 1 : 0;
    QByteArray out;
    for (qsizetype i = 0; i < plain.size() - pads; ++i) {
        out += plain[i];
        // The count runs over the whole text, not per input block: 30 input bytes give exactly 40
        // characters, so the break comes after the last one and the text ends in "\r\n".
        if ((i + 1) % 40 == 0)
            out += "\r\n";
    }
    // The padding follows any break: 31 bytes give 40 characters, "\r\n", "YQ", then "==".
    return out + QByteArray(pads, '=');
}

// The 30, 31 and 32 byte cases sit on the first line boundary and show that the padding is neither
// counted nor kept from following a break.
TEST(Base64, ShortInputsByLength) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"", ""},
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {QByteArray(30, 'a'), "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh\r\n"},
        {QByteArray(31, 'a'), "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh\r\nYQ=="},
        {QByteArray(32, 'a'), "YWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFhYWFh\r\nYWE="},
        {QByteArray("\xff\x00\x80", 3), "/wCA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Base64::EncodeBase64(c.in), c.out) << c.in.size();
}

// Every length up to 200 crosses several 30-byte line boundaries and meets each of the three
// padding cases many times.
TEST(Base64, EveryLengthUpTo200MatchesTheReference) {
    for (qsizetype n = 0; n <= 200; ++n) {
        const QByteArray in = bytesOf(n);
        EXPECT_EQ(Base64::EncodeBase64(in), reference(in)) << n;
    }
}

TEST(Base64, OneMegabyteHasFortyCharacterLinesAndDecodesBack) {
    QByteArray in(1 << 20, Qt::Uninitialized);
    QRandomGenerator gen(42);
    // 1 << 20 is a multiple of 4, so size / 4 words fill the whole buffer; the fixed seed makes
    // the data the same on every run.
    gen.fillRange(reinterpret_cast<quint32*>(in.data()), in.size() / 4);
    const QByteArray out = Base64::EncodeBase64(in);
    // Splitting on '\n' leaves every full line as 40 characters plus its '\r', hence the 41
    // checked below.
    const QList<QByteArray> lines = out.split('\n');
    ASSERT_GT(lines.size(), 2);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        ASSERT_EQ(lines[i].size(), 41) << i;
        ASSERT_TRUE(lines[i].endsWith('\r')) << i;
    }
    // 1 MiB = 34952 lines of 30 bytes and 16 bytes more: 22 characters, then "==".
    EXPECT_EQ(lines.size(), 34953);
    EXPECT_EQ(lines.back().size(), 24);
    EXPECT_TRUE(lines.back().endsWith("=="));
    EXPECT_EQ(out, reference(in));
    // With the breaks removed, the text is plain Base64 again and must decode to the original
    // megabyte.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray(out).replace("\r\n", "")), in);
}

TEST(EncodeSubject, OneEncodedWordAlways) {
    const struct {
        QString subject;
        QByteArray word;
    } cases[] = {
        {QStringLiteral("Voilà l'écran"), "=?iso-8859-1?Q?Voil=E0_l'=E9cran?="},
        {QString(), "=?iso-8859-1?Q?"
                    "?="},
        {QStringLiteral("a_b=c?d"), "=?iso-8859-1?Q?a=5Fb=3Dc=3Fd?="},
        {QStringLiteral("Hello big world"), "=?iso-8859-1?Q?Hello_big_world?="},
        {QStringLiteral("a\r\nBcc: x"), "=?iso-8859-1?Q?a=0D=0ABcc:_x?="},
        {QStringLiteral("tab\t~\x7f€"), "=?iso-8859-1?Q?tab=09~=7F=80?="},
        {QStringLiteral("中"), "=?iso-8859-1?Q?=3F?"
                               "="},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeSubject(c.subject), c.word) << c.subject.toStdString();
}

// An empty recipient list still gives "To: <>"; further recipients are joined by ",\r\n\t", so
// each one begins a folded continuation line.
TEST(Headers, FromToAndSubjectLines) {
    EXPECT_EQ(Composition::fromLine(QStringLiteral("moi@example.org")), "From: <moi@example.org>\r\n");
    const struct {
        QStringList recipients;
        QByteArray header;
    } cases[] = {
        {{}, "To: <>\r\n"},
        {{"a@x"}, "To: <a@x>\r\n"},
        {{"a@x", "b@y"}, "To: <a@x>,\r\n\t<b@y>\r\n"},
        {{"a@x", "b@y", "c@z"}, "To: <a@x>,\r\n\t<b@y>,\r\n\t<c@z>\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Composition::toHeader(c.recipients), c.header) << c.recipients.size();
    EXPECT_EQ(Composition::subjectLine(QStringLiteral("é")), "Subject: =?iso-8859-1?Q?=E9?=\r\n");
}

TEST(Headers, ASubjectTooLongForOneLineIsFoldedIntoEncodedWords) {
    // "Subject: =?iso-8859-1?Q?" and "?=" leave 972 octets of a line of 998.
    EXPECT_EQ(Composition::subjectLine(QString(972, u'a')),
              "Subject: =?iso-8859-1?Q?" + QByteArray(972, 'a') + "?=\r\n");
    // Repeating a phrase with accents and '=' puts three-character escapes at many offsets, so
    // some of them fall where a line has to be folded.
    const QString mixed = QStringLiteral("Voilà l'écran = ").repeated(60);
    // 973 is one character past what fits on a single line, and 400 'é' become 1200 octets of
    // escapes.
    for (const QString& subject : {QString(973, u'a'), QString(980, u'a'), QString(400, u'é'), mixed}) {
        const QByteArray field = Composition::subjectLine(subject);
        ASSERT_TRUE(field.endsWith("\r\n"));
        // Dropping the final CRLF and splitting on '\n' leaves a '\r' on every line but the last.
        const QList<QByteArray> lines = field.chopped(2).split('\n');
        EXPECT_GT(lines.size(), 1) << subject.size();
        QByteArray payloads;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray line = i + 1 < lines.size() ? lines[i].chopped(1) : lines[i];
            // Continuation lines of a folded header begin with a space.
            const QByteArray start = i == 0 ? "Subject: =?iso-8859-1?Q?" : " =?iso-8859-1?Q?";
            // RFC 2047: a line holding encoded words has at most 76 characters.
            EXPECT_LE(line.size(), 76) << i;
            ASSERT_TRUE(line.startsWith(start) && line.endsWith("?=")) << line.toStdString();
            const QByteArray payload = line.sliced(start.size()).chopped(2);
            // No "=XX" is cut between two words.
            for (qsizetype at = payload.indexOf('='); at >= 0; at = payload.indexOf('=', at + 1))
                EXPECT_LE(at + 2, payload.size() - 1) << line.toStdString();
            payloads += payload;
        }
        // sliced(15) removes the 15 characters of "=?iso-8859-1?Q?" and chopped(2) removes "?=",
        // leaving the unfolded payload that the joined pieces must equal.
        EXPECT_EQ(payloads, encodeSubject(subject).sliced(15).chopped(2)) << subject.size();
    }
}

// Each line that begins with '.' gets one more dot, a dot inside a line is left alone, and a last
// line without CRLF is stuffed as well.
TEST(Transparency, LinesStartingWithADotGetOneMore) {
    const struct {
        QByteArray in;
        QByteArray out;
    } cases[] = {
        {"", ""},
        {"a\r\n.b\r\n", "a\r\n..b\r\n"},
        {".\r\n..\r\nx.y\r\n", "..\r\n...\r\nx.y\r\n"},
        {"a\r\n.", "a\r\n.."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Smtp::dotStuffed(c.in), c.out) << c.in.toStdString();
}

// Only control characters are refused: a leading space in " c@z" passes, while LF, DEL and tab do
// not. A bad sender is reported as UnsafeSender even when there are no recipients.
TEST(UnsafeFields, ControlCharactersAreRefused) {
    EXPECT_EQ(Smtp::unsafeAddress(QStringLiteral("a@x"), {"b@y", " c@z"}), SendFailure::None);
    EXPECT_EQ(Smtp::unsafeAddress(QStringLiteral("a@x>\r\nRCPT TO:<e@v"), {"b@y"}),
              SendFailure::UnsafeSender);
    EXPECT_EQ(Smtp::unsafeAddress(QStringLiteral("a@x"), {"b@y", "c\n@z"}), SendFailure::UnsafeRecipient);
    EXPECT_EQ(Smtp::unsafeAddress(QStringLiteral("a@x"), {"b\x7f@y"}), SendFailure::UnsafeRecipient);
    EXPECT_EQ(Smtp::unsafeAddress(QStringLiteral("a\t@x"), {}), SendFailure::UnsafeSender);
}

} // namespace
