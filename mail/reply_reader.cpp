#include "mail/reply_reader.h"

namespace glanzer {

namespace {

bool isContinuation(QByteArrayView line) {
    return line.size() >= 4 && line[3] == '-';
}

} // namespace

void ReplyReader::feed(QByteArrayView bytes) {
    if (m_overflowed)
        return;
    // Replies already given go now rather than one by one: one move per arrival.
    if (m_replyStart > 0) {
        m_pending.remove(0, m_replyStart);
        m_lineStart -= m_replyStart;
        m_searched -= m_replyStart;
        m_replyStart = 0;
    }
    m_pending.append(bytes);
}

std::optional<ReplyReader::Reply> ReplyReader::next() {
    // A line and the CR of its line break.
    constexpr qsizetype longest = maxLineLength + 1;
    while (!m_overflowed) {
        const qsizetype lf = m_pending.indexOf('\n', m_searched);
        if (lf < 0) {
            m_searched = m_pending.size();
            if (m_searched - m_lineStart > longest)
                break;
            return std::nullopt;
        }
        if (lf - m_lineStart > longest)
            break;
        QByteArrayView line = QByteArrayView(m_pending).sliced(m_lineStart, lf - m_lineStart);
        if (line.endsWith('\r'))
            line.chop(1);
        // Without its CR a line may not take the octet kept for it.
        if (line.size() > maxLineLength)
            break;
        m_lineStart = m_searched = lf + 1;
        if (isContinuation(line)) {
            if (++m_lines >= maxLines)
                break;
            continue;
        }
        Reply reply{line.first(std::min<qsizetype>(3, line.size())).toByteArray(),
                    m_pending.sliced(m_replyStart, lf + 1 - m_replyStart)};
        m_replyStart = lf + 1;
        m_lines = 0;
        return reply;
    }
    m_overflowed = true;
    m_pending.clear();
    m_pending.squeeze();
    return std::nullopt;
}

} // namespace glanzer
