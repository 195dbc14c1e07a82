#include "mail/reply_reader.h"

#include <QList>

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* what;
    QList<QByteArray> arrivals;
    QList<QByteArray> codes; // the replies complete after all arrivals
    QByteArray firstText;
};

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
            while (auto r = reader.next())
                replies << *r;
        }
        QList<QByteArray> codes;
        for (const auto& r : replies)
            codes << r.code;
        EXPECT_EQ(codes, c.codes) << c.what;
        if (!replies.isEmpty()) {
            EXPECT_EQ(replies.front().text, c.firstText) << c.what;
        }
    }
}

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

} // namespace
