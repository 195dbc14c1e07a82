/*
 * Tests ReplyReader, which gathers SMTP reply bytes, fed in pieces of any size, into whole replies
 * that next() hands out one at a time. A reply ends with a line whose code is not followed by '-',
 * either CRLF or a bare LF ends a line, and the reply carries the code of its last line. Bytes
 * after the last complete reply are kept for later feeds. The reader stops with overflowed() once
 * a line or a reply goes past its bounds, and holdsBytes() tells whether anything is left beyond
 * the replies already taken.
 */
#include "mail/reply_reader.h"

#include <QList>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// arrivals are fed one after another; codes lists every reply completed once all of them are in,
// and firstText is the full text of the first reply, line ends included.
struct Case {
    const char* what;
    QList<QByteArray> arrivals;
    QList<QByteArray> codes; // the replies complete after all arrivals
    QByteArray firstText;
};

// The short cases show that a line of only "22" or "250" still completes a reply with that as its
// code, and that a line without its end gives nothing.
TEST(ReplyReader, AssemblesWholeRepliesByLines) {
    const Case cases[] = {
        {"one line", {"220 ready\r\n"}, {"220"}, "220 ready\r\n"},
        {"multi-line greeting",
         {"220-hello\r\n220-more\r\n220 ready\r\n"},
         {"220"},
         "220-hello\r\n220-more\r\n220 ready\r\n"},
        {"multi-line across arrivals",
         {"220-hello\r\n", "220 ready\r\n"},
         {"220"},
         "220-hello\r\n220 ready\r\n"},
        {"split inside the code", {"2", "50 ok\r\n"}, {"250"}, "250 ok\r\n"},
        {"split before LF", {"250 ok\r", "\n"}, {"250"}, "250 ok\r\n"},
        {"two replies joined", {"250 ok\r\n354 go\r\n"}, {"250", "354"}, "250 ok\r\n"},
        {"incomplete tail kept", {"250 ok\r\n550-no\r\n"}, {"250"}, "250 ok\r\n"},
        {"code of the last line", {"250-a\r\n550 b\r\n"}, {"550"}, "250-a\r\n550 b\r\n"},
        {"bare LF", {"220 x\n"}, {"220"}, "220 x\n"},
        {"short line", {"22\r\n"}, {"22"}, "22\r\n"},
        {"code only", {"250\r\n"}, {"250"}, "250\r\n"},
        {"nothing complete", {"220 no end"}, {}, ""},
    };
    for (const Case& c : cases) {
        ReplyReader reader;
        QList<ReplyReader::Reply> replies;
        for (const QByteArray& a : c.arrivals) {
            reader.feed(a);
            // One arrival can complete several replies, so next() is drained until it returns
            // nothing.
            while (auto r = reader.next())
                replies << *r;
        }
        QList<QByteArray> codes;
        for (const auto& r : replies)
            codes << r.code;
        EXPECT_EQ(codes, c.codes) << c.what;
        // firstText is only checked when at least one reply came out.
        if (!replies.isEmpty()) {
            EXPECT_EQ(replies.front().text, c.firstText) << c.what;
        }
    }
}

// Feeding one byte at a time splits every code, every CR/LF pair and every continuation line, and
// must give the same four replies as a single feed.
TEST(ReplyReader, ByteByByteGivesTheSameReplies) {
    const QByteArray stream = "220-a\r\n220 b\r\n250 c\r\n250-d\r\n250-e\r\n250 f\r\n354 g\r\n";
    ReplyReader reader;
    QList<QByteArray> codes;
    for (char c : stream) {
        reader.feed(QByteArrayView(&c, 1));
        while (auto r = reader.next())
            codes << r->code;
    }
    EXPECT_EQ(codes, QList<QByteArray>({"220", "250", "250", "354"}));
}

TEST(ReplyReader, AReplyPastItsBoundsEndsTheReading) {
    // "250 " plus 4092 bytes is 4096 bytes before the line end, which is accepted; the cases with
    // 4093 show that one byte more overflows whether the line ends in CRLF or in a bare LF.
    const QByteArray longestLine = "250 " + QByteArray(4092, 'x') + "\r\n";
    const struct {
        const char* what;
        QByteArray stream;
        bool overflowed;
        QList<QByteArray> codes;
    } cases[] = {
        {"the longest line", longestLine, false, {"250"}},
        {"a byte more", "250 " + QByteArray(4093, 'x') + "\r\n", true, {}},
        {"a byte more, ended by a bare line feed", "250 " + QByteArray(4093, 'x') + "\n", true, {}},
        {"the longest line, ended by a bare line feed",
         "250 " + QByteArray(4092, 'x') + "\n",
         false,
         {"250"}},
        {"a long line without its end", "220-" + QByteArray(1 << 16, 'x'), true, {}},
        {"the most lines",
         QByteArray("220-a\r\n").repeated(99) + "220 b\r\n250 c\r\n",
         false,
         {"220", "250"}},
        {"endless continuation lines", QByteArray("220-a\r\n").repeated(20000), true, {}},
        {"long lines in separate replies", longestLine.repeated(300), false, QList<QByteArray>(300, "250")},
        {"a whole reply before the flood", "220 ok\r\n250-" + QByteArray(5000, 'y'), true, {"220"}},
    };
    for (const auto& c : cases) {
        // Each stream is fed in pieces of 1, of 1000 and in one piece, so where a piece boundary
        // falls must not change the outcome.
        for (const qsizetype piece : {qsizetype(1), qsizetype(1000), c.stream.size()}) {
            ReplyReader reader;
            QList<QByteArray> codes;
            for (qsizetype at = 0; at < c.stream.size(); at += piece) {
                // The last piece is cut down to the bytes that are left.
                reader.feed(QByteArrayView(c.stream).sliced(at, std::min(piece, c.stream.size() - at)));
                while (auto r = reader.next())
                    codes << r->code;
            }
            EXPECT_EQ(reader.overflowed(), c.overflowed) << c.what << " in pieces of " << piece;
            EXPECT_EQ(codes, c.codes) << c.what << " in pieces of " << piece;
        }
    }
}

// holdsBytes() counts any unread byte: an untaken whole reply, the start of another reply, or even
// a lone carriage return.
TEST(ReplyReader, TellsWhetherBytesAreKeptBeyondTheRepliesTaken) {
    struct HoldCase {
        const char* what;
        QByteArray arrival;
        int taken; // replies taken by next() before asking
        bool holds;
    };
    const HoldCase cases[] = {
        {"nothing fed", "", 0, false},
        {"one reply, taken", "220 go\r\n", 1, false},
        {"one reply, not taken", "220 go\r\n", 0, true},
        {"the start of a multi-line reply behind it", "220 go\r\n250-AUTH PLAIN\r\n", 1, true},
        {"a line without its end behind it", "220 go\r\n250 X", 1, true},
        {"a second whole reply behind it", "220 go\r\n250 ok\r\n", 1, true},
        {"a lone carriage return behind it", "220 go\r\n\r", 1, true},
        {"both taken", "220 go\r\n250 ok\r\n", 2, false},
    };
    for (const HoldCase& c : cases) {
        ReplyReader reader;
        reader.feed(c.arrival);
        for (int i = 0; i < c.taken; ++i)
            ASSERT_TRUE(reader.next().has_value()) << c.what;
        EXPECT_EQ(reader.holdsBytes(), c.holds) << c.what;
    }
    // Once the replies given are dropped on the next arrival, the count starts again.
    ReplyReader reader;
    reader.feed("220 a\r\n");
    ASSERT_TRUE(reader.next().has_value());
    reader.feed("250 b\r\n");
    // The second feed brings a reply that has not been taken yet, so bytes are held until next()
    // hands it out.
    EXPECT_TRUE(reader.holdsBytes());
    ASSERT_TRUE(reader.next().has_value());
    EXPECT_FALSE(reader.holdsBytes());
}

} // namespace
