#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

// Cuts the bytes a server sends into whole SMTP replies. A reply is one or more lines; every
// line but the last has a "-" after its three-digit code (RFC 5321 §4.2.1), and the reply's
// code is the one on its last line. TCP may split a reply or join several in one arrival, so
// bytes are kept until a last line is complete.
class ReplyReader {
public:
    struct Reply {
        QByteArray code; // the first three bytes of the last line
        QByteArray text; // every line of the reply, line breaks included
    };

    // Adds the bytes that have just arrived.
    void feed(QByteArrayView bytes) { m_pending.append(bytes); }

    // The next complete reply, if the bytes fed so far hold one.
    std::optional<Reply> next();

private:
    QByteArray m_pending;
    qsizetype m_scanned = 0; // bytes of m_pending already known to be whole continuation lines
};
