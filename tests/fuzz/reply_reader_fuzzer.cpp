// The SMTP reply reader gives the same replies however the server's bytes are split: fed
// whole, in pieces the fuzzer chooses, and one byte at a time.
#include "fuzz_support.h"

#include "mail/reply_reader.h"

#include <vector>

using namespace glanzer;

namespace {

using Replies = std::vector<ReplyReader::Reply>;

// Pulls replies until next() has none left, so each feed is followed by every reply it completed.
void drain(ReplyReader& reader, Replies& replies) {
    while (auto reply = reader.next())
        replies.push_back(std::move(*reply));
}

// Code and text are compared in order. Giving both ends makes lists of different lengths unequal.
bool sameReplies(const Replies& a, const Replies& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const auto& x, const auto& y) { return x.code == y.code && x.text == y.text; });
}

// The fourth byte is '-', as in "250-". Lines shorter than four bytes are never continuations.
bool isContinuation(QByteArrayView line) {
    return line.size() >= 4 && line[3] == '-';
}

// The complete lines of `bytes`, each without its line feed and a CR before it.
std::vector<QByteArrayView> lines(QByteArrayView bytes) {
    // Bytes after the last line feed are dropped. For example, "a\r\nb\nc" gives "a" and "b".
    std::vector<QByteArrayView> found;
    for (qsizetype lf = bytes.indexOf('\n'); lf >= 0;
         bytes = bytes.sliced(lf + 1), lf = bytes.indexOf('\n')) {
        QByteArrayView line = bytes.first(lf);
        if (line.endsWith('\r'))
            line.chop(1);
        found.push_back(line);
    }
    return found;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    // Up to 64 piece lengths, one byte each, so a piece is 0 to 255 bytes long. The rest of the
    // input is the stream.
    const std::vector<char> cuts = input.ConsumeBytes<char>(input.ConsumeIntegralInRange<std::size_t>(0, 64));
    const std::string rest = input.ConsumeRemainingBytesAsString();
    const QByteArray stream(rest.data(), qsizetype(rest.size()));

    Replies whole;
    ReplyReader wholeReader;
    wholeReader.feed(stream);
    drain(wholeReader, whole);

    Replies pieces;
    ReplyReader pieceReader;
    qsizetype at = 0;
    for (const char cut : cuts) {
        // The cast reads bytes above 127 as 128 to 255, not as negative numbers. The length is cut
        // to what remains: for example, at 8 of 10 bytes, a cut of 200 gives 2, and once the
        // stream is used up, pieces are empty.
        const qsizetype length = std::min<qsizetype>(static_cast<unsigned char>(cut), stream.size() - at);
        pieceReader.feed(QByteArrayView(stream).sliced(at, length));
        at += length;
        drain(pieceReader, pieces);
    }
    // Feeding the remainder means every reader sees the whole stream.
    pieceReader.feed(QByteArrayView(stream).sliced(at));
    drain(pieceReader, pieces);
    require(sameReplies(whole, pieces), "the same replies fed whole and in pieces");

    Replies bytes;
    ReplyReader byteReader;
    for (const char byte : stream) {
        byteReader.feed(QByteArrayView(&byte, 1));
        drain(byteReader, bytes);
    }
    require(sameReplies(whole, bytes), "the same replies fed whole and byte by byte");

    require(wholeReader.overflowed() == pieceReader.overflowed() &&
                wholeReader.overflowed() == byteReader.overflowed(),
            "the reader overflows however the stream is split");

    // The replies are the stream's beginning, each ending at its first line that is not a
    // continuation, each within the bounds.
    QByteArray given;
    for (const ReplyReader::Reply& reply : whole) {
        require(reply.text.endsWith('\n'), "a reply ends with a line feed");
        const std::vector<QByteArrayView> replyLines = lines(reply.text);
        require(qsizetype(replyLines.size()) <= ReplyReader::maxLines, "a reply has at most maxLines lines");
        for (std::size_t i = 0; i + 1 < replyLines.size(); ++i)
            require(isContinuation(replyLines[i]), "a reply's lines but its last are continuations");
        for (const QByteArrayView line : replyLines)
            require(line.size() <= ReplyReader::maxLineLength,
                    "a reply line has at most maxLineLength octets");
        // The earlier check that each reply ends with a line feed ensures at least one line, so
        // back() is safe.
        const QByteArrayView last = replyLines.back();
        require(!isContinuation(last), "a reply's last line is no continuation");
        // For a last line shorter than three bytes, the whole line is compared.
        require(reply.code == last.first(std::min<qsizetype>(3, last.size())),
                "a reply's code is the start of its last line");
        given += reply.text;
    }
    require(stream.startsWith(given), "the replies are the stream's beginning, in order");

    // What is left holds no complete reply within the bounds; the reader overflowed exactly
    // when the reply that follows passes them.
    QByteArrayView left = QByteArrayView(stream).sliced(given.size());
    // Walks the unread rest line by line. It passes the bounds on a line longer than
    // maxLineLength, or once maxLines continuations arrive with no last line.
    bool passes = false;
    int continuations = 0;
    for (qsizetype lf = left.indexOf('\n'); !passes; lf = left.indexOf('\n')) {
        // The length still holds the CR, hence the extra 1. An unfinished tail of maxLineLength +
        // 2 bytes already passes, since no line feed can shorten it.
        const qsizetype length = lf < 0 ? left.size() : lf; // CR included
        if (length > ReplyReader::maxLineLength + 1) {
            passes = true;
            break;
        }
        // An unfinished tail within the bound is still waiting for bytes and passes nothing.
        if (lf < 0)
            break;
        QByteArrayView line = left.first(lf);
        if (line.endsWith('\r'))
            line.chop(1);
        // Even without its CR, the line is too long.
        if (line.size() > ReplyReader::maxLineLength) {
            passes = true;
            break;
        }
        // A complete line within the bounds that is no continuation would end a reply, so the
        // reader must have given that reply unless it had overflowed.
        require(isContinuation(line) || wholeReader.overflowed(), "no complete reply is left unread");
        if (!isContinuation(line))
            break;
        // With maxLines continuations, the closing line would be one too many.
        passes = ++continuations >= ReplyReader::maxLines;
        left = left.sliced(lf + 1);
    }
    // Both directions must hold: the reader overflows on a reply past the bounds, and never
    // otherwise.
    require(passes == wholeReader.overflowed(), "the reader overflows when a reply passes the bounds");
    return 0;
}
