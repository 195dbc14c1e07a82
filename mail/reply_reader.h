#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace glanzer {

// Cuts the bytes a server sends into whole SMTP replies. A reply is one or more lines; every
// line but the last has a "-" after its three-digit code (RFC 5321 §4.2.1), and the reply's
// code is the one on its last line. TCP may split a reply or join several in one arrival, so
// bytes are kept until a last line is complete.
//
// A reply is bounded: a line of more than maxLineLength octets besides its CR LF, or more
// than maxLines lines, make the reader overflow. It then gives no more replies and drops
// whatever it is fed, so a server cannot fill memory with one endless reply.
class ReplyReader {
public:
    // RFC 5321 §4.5.3.1.5 allows 512 octets a reply line; servers that send more get room.
    static constexpr qsizetype maxLineLength = 4096;
    static constexpr int maxLines = 100;

    struct Reply {
        QByteArray code; // the first three bytes of the last line
        QByteArray text; // every line of the reply, line breaks included
    };

    // Adds the bytes that have just arrived.
    void feed(QByteArrayView bytes);

    // The next complete reply, if the bytes fed so far hold one.
    std::optional<Reply> next();

    // True once a reply has passed the bounds.
    bool overflowed() const { return m_overflowed; }

    // True while bytes fed are kept that no reply taken by next() holds: a reply not yet taken,
    // or the start of one.
    bool holdsBytes() const { return m_pending.size() > m_replyStart; }

private:
    // m_pending holds the unfinished reply from its start; each search for a line feed resumes
    // where the last one stopped, so every byte is looked at once.
    QByteArray m_pending;
    qsizetype m_replyStart = 0; // bytes before it belong to replies already given
    qsizetype m_lineStart = 0;  // the start of the line being read
    qsizetype m_searched = 0;   // bytes of that line known to hold no line feed
    int m_lines = 0;            // whole lines of the reply being read
    bool m_overflowed = false;
};

} // namespace glanzer
