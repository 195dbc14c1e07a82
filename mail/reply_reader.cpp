#include "mail/reply_reader.h"

namespace {

bool isContinuation(QByteArrayView line) {
    return line.size() >= 4 && line[3] == '-';
}

} // namespace

std::optional<ReplyReader::Reply> ReplyReader::next() {
    qsizetype start = m_scanned;
    for (;;) {
        const qsizetype lf = m_pending.indexOf('\n', start);
        if (lf < 0) {
            m_scanned = start;
            return std::nullopt;
        }
        QByteArrayView line = QByteArrayView(m_pending).sliced(start, lf - start);
        if (line.endsWith('\r'))
            line.chop(1);
        if (!isContinuation(line)) {
            Reply reply{line.first(std::min<qsizetype>(3, line.size())).toByteArray(),
                        m_pending.first(lf + 1)};
            m_pending.remove(0, lf + 1);
            m_scanned = 0;
            return reply;
        }
        start = lf + 1;
    }
}
