#include "mail/composition.h"

#include "io/large_buffer.h"
#include "io/whole_file.h"
#include "lang/windows1252.h"
#include "mail/base64.h"

#include <QHash>

#include <algorithm>

namespace glanzer {

namespace {

constexpr auto crlf = "\r\n";
constexpr char hexDigits[] = "0123456789ABCDEF";
// The longest line SMTP carries, without its CR LF (RFC 5321 §4.5.3.1.6).
constexpr qsizetype longestLine = 998;
// The longest line that holds encoded words (RFC 2047 §2) or quoted-printable text (RFC 2045 §6.7).
constexpr qsizetype longestEncodedLine = 76;
constexpr QByteArrayView usualBoundary = "----=_BaliseMIME";
constexpr QByteArrayView wordStart = "=?iso-8859-1?Q?";
constexpr QByteArrayView wordEnd = "?=";
constexpr QByteArrayView utf8WordStart = "=?utf-8?Q?";
// Encoded characters in one UTF-8 word, so that "Subject: " and the word stay within a line of 76.
constexpr qsizetype utf8WordPayload = longestEncodedLine - 9 - 12;

void appendHexEscape(QByteArray& out, uchar octet) {
    out += '=';
    out += hexDigits[octet >> 4];
    out += hexDigits[octet & 15];
}

// One octet as the "Q" encoding of an encoded word writes it (RFC 2047 §4.2).
void appendQEncoded(QByteArray& out, char octet) {
    const auto u = static_cast<unsigned char>(octet);
    if (u == ' ')
        out += '_';
    else if (u >= 33 && u <= 126 && u != '=' && u != '?' && u != '_')
        out += octet;
    else
        appendHexEscape(out, u);
}

// True when a line of the text (CR LF between lines) is longer than `limit` octets.
bool hasLineLongerThan(QByteArrayView text, qsizetype limit) {
    qsizetype lineStart = 0;
    while (lineStart < text.size()) {
        qsizetype end = text.indexOf(QByteArrayView(crlf), lineStart);
        if (end < 0)
            end = text.size();
        if (end - lineStart > limit)
            return true;
        lineStart = end + 2;
    }
    return false;
}

// The text (CR LF between lines) in quoted-printable (RFC 2045 §6.7): its line breaks kept,
// every line cut to 76 characters by soft line breaks.
QByteArray quotedPrintable(QByteArrayView text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 4 + 16);
    qsizetype lineLength = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.sliced(i).startsWith(QByteArrayView(crlf))) {
            out += crlf;
            ++i;
            lineLength = 0;
            continue;
        }
        const auto u = static_cast<unsigned char>(text[i]);
        // A blank at the end of a line could be lost on the way: it is written as an escape.
        const bool atLineEnd = i + 1 == text.size() || text.sliced(i + 1).startsWith(QByteArrayView(crlf));
        const bool literal = (u >= 33 && u <= 126 && u != '=') || ((u == ' ' || u == '\t') && !atLineEnd);
        const qsizetype width = literal ? 1 : 3;
        // Room is left for the "=" of a soft line break.
        if (lineLength + width > longestEncodedLine - 1) {
            out += "=\r\n";
            lineLength = 0;
        }
        if (literal)
            out += text[i];
        else
            appendHexEscape(out, u);
        lineLength += width;
    }
    return out;
}

// The usual boundary when neither the text part nor an attachment's name holds it, else one
// derived from the text that none holds, so that no line of theirs can end a part.
QByteArray boundaryFor(const QByteArray& text, const std::vector<QByteArray>& names) {
    const auto occurs = [&](QByteArrayView boundary) {
        return text.contains(boundary) ||
               std::any_of(names.begin(), names.end(),
                           [&](const QByteArray& name) { return name.contains(boundary); });
    };
    if (!occurs(usualBoundary))
        return usualBoundary.toByteArray();
    for (size_t seed = 0;; ++seed) {
        const QByteArray boundary =
            usualBoundary.toByteArray() + '_' + QByteArray::number(qulonglong(qHash(text, seed)), 16);
        if (!occurs(boundary))
            return boundary;
    }
}

// Every kind of line break typed in the body becomes CR LF, the only one SMTP knows.
QString withCrLf(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += QLatin1String(crlf);
        } else if (c == u'\n') {
            out += QLatin1String(crlf);
        } else {
            out += c;
        }
    }
    return out;
}

// The subject in UTF-8 "Q" encoded words (RFC 2047 §4.2), one per line, each holding whole
// characters so that no decoder meets half of one.
QByteArray utf8SubjectLine(const QString& subject) {
    QByteArray field = "Subject:";
    QByteArray payload;
    QByteArray character;
    for (qsizetype i = 0; i < subject.size();) {
        const qsizetype length = subject[i].isHighSurrogate() && i + 1 < subject.size() ? 2 : 1;
        character.clear();
        for (const char octet : subject.sliced(i, length).toUtf8())
            appendQEncoded(character, octet);
        if (payload.size() + character.size() > utf8WordPayload) {
            field += ' ' + utf8WordStart.toByteArray() + payload + wordEnd.toByteArray() + crlf;
            payload.clear();
        }
        payload += character;
        i += length;
    }
    return field + ' ' + utf8WordStart.toByteArray() + payload + wordEnd.toByteArray() + crlf;
}

} // namespace

bool fitsWindows1252(QStringView text) {
    return Windows1252::decode(Windows1252::encode(text)) == text;
}

namespace Composition {

QByteArray fromLine(const QString& sender) {
    return "From: <" + Windows1252::encode(sender) + ">" + crlf;
}

QByteArray toHeader(const QStringList& recipients) {
    QByteArray header = "To: ";
    for (qsizetype i = 0; i + 1 < recipients.size(); ++i)
        header += "<" + Windows1252::encode(recipients[i]) + ">,\r\n\t";
    header +=
        "<" + (recipients.isEmpty() ? QByteArray() : Windows1252::encode(recipients.back())) + ">" + crlf;
    return header;
}

QByteArray nameParameter(const char* parameter, const QString& name) {
    const bool ascii = std::all_of(name.begin(), name.end(), [](QChar c) { return c.unicode() < 128; });
    if (ascii)
        return QByteArray(parameter) + "=\"" + name.toLatin1() + '"';
    // RFC 2231 §4: attribute characters go as they are, every other octet as %XX.
    QByteArray value = QByteArray(parameter) + "*=utf-8''";
    for (const char octet : name.toUtf8()) {
        const auto u = static_cast<unsigned char>(octet);
        const bool attributeChar = (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') ||
                                   (u >= 'a' && u <= 'z') || QByteArrayView("!#$&+-.^_`|~").contains(octet);
        if (attributeChar) {
            value += octet;
        } else {
            value += '%';
            value += hexDigits[u >> 4];
            value += hexDigits[u & 15];
        }
    }
    return value;
}

QByteArray dateLine(const QDateTime& time) {
    static constexpr const char* days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate date = time.date();
    const int offsetMinutes = time.offsetFromUtc() / 60;
    const int absolute = std::abs(offsetMinutes);
    return QByteArray("Date: ") + days[date.dayOfWeek() - 1] + ", " + QByteArray::number(date.day()) + ' ' +
           months[date.month() - 1] + ' ' + QByteArray::number(date.year()) + ' ' +
           time.time().toString(QStringLiteral("HH:mm:ss")).toLatin1() + ' ' +
           (offsetMinutes < 0 ? '-' : '+') + QByteArray::number(absolute / 60).rightJustified(2, '0') +
           QByteArray::number(absolute % 60).rightJustified(2, '0') + crlf;
}

QByteArray messageIdLine(const QString& sender, const QString& hostName, const QByteArray& unique) {
    // A domain holds letters, digits, dots and hyphens; anything else would break the field.
    const auto usable = [](const QString& domain) {
        return !domain.isEmpty() && std::all_of(domain.begin(), domain.end(), [](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                   c == u'.' || c == u'-';
        });
    };
    const qsizetype at = sender.lastIndexOf(u'@');
    const QString senderDomain = at < 0 ? QString() : sender.mid(at + 1);
    const QString domain =
        usable(senderDomain) ? senderDomain : (usable(hostName) ? hostName : QStringLiteral("localhost"));
    return "Message-ID: <" + unique + '@' + domain.toLatin1() + '>' + crlf;
}

QByteArray subjectLine(const QString& subject) {
    if (!fitsWindows1252(subject))
        return utf8SubjectLine(subject);
    const QByteArray line = "Subject: " + encodeSubject(subject);
    if (line.size() <= longestLine)
        return line + crlf;
    // Several encoded words, each on a line of its own; a decoder drops the blanks between them.
    QByteArray field = "Subject:";
    qsizetype lineStart = 0;
    QByteArray payload;
    QByteArray octet;
    for (char b : Windows1252::encode(subject)) {
        octet.clear();
        appendQEncoded(octet, b);
        const qsizetype withOctet =
            field.size() - lineStart + 1 + wordStart.size() + payload.size() + octet.size() + wordEnd.size();
        if (withOctet > longestEncodedLine) {
            field += ' ' + wordStart.toByteArray() + payload + wordEnd.toByteArray() + crlf;
            lineStart = field.size();
            payload.clear();
        }
        payload += octet;
    }
    return field + ' ' + wordStart.toByteArray() + payload + wordEnd.toByteArray() + crlf;
}

} // namespace Composition

QByteArray encodeSubject(const QString& subject) {
    QByteArray word = wordStart.toByteArray();
    for (char b : Windows1252::encode(subject))
        appendQEncoded(word, b);
    return word + wordEnd.toByteArray();
}

qsizetype expectedMessageSize(const QString& body, const AttachmentList& attachmentList) {
    qsizetype expected = body.size() * 2 + 1024;
    for (const AttachmentRecord& a : attachmentList)
        expected += qsizetype(a.size) / 3 * 4 * 42 / 40 + 512;
    return expected;
}

ComposedMessage composeMessage(const QString& body, const AttachmentList& attachmentList,
                               QByteArrayView head) {
    ComposedMessage message;
    QByteArray& m = message.text;
    LargeBuffer::reserve(m, head.size() + expectedMessageSize(body, attachmentList));
    m += head;

    // A body the code page holds goes in it, as it always has; any other in UTF-8.
    const QString typed = withCrLf(body);
    const bool inWindows1252 = fitsWindows1252(typed);
    const QByteArray text = inWindows1252 ? Windows1252::encode(typed) : typed.toUtf8();
    std::vector<QByteArray> names;
    for (const AttachmentRecord& a : attachmentList)
        names.push_back(Windows1252::encode(a.name));
    const QByteArray boundary = boundaryFor(text, names);
    const QByteArray delimiterLine = "--" + boundary + crlf;
    // Most texts go as typed; one with a line too long for SMTP goes in quoted-printable.
    const bool tooLongForSmtp = hasLineLongerThan(text, longestLine);

    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n";
    m += "X-Mailer: Ferrowin\r\n";
    m += crlf;
    m += "This is a multi-part message in MIME format.\r\n";
    m += crlf;
    m += delimiterLine;
    m += inWindows1252 ? "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                       : "Content-Type: text/plain; charset=\"utf-8\"\r\n";
    m += tooLongForSmtp ? "Content-Transfer-Encoding: quoted-printable\r\n"
                        : "Content-Transfer-Encoding: 8bit\r\n";
    m += crlf;
    m += tooLongForSmtp ? quotedPrintable(text) : text;
    m += "\r\n\r\n\r\n";

    for (size_t i = 0; i < attachmentList.size(); ++i) {
        const AttachmentRecord& a = attachmentList[i];
        const QByteArray bytes = WholeFile::read(a.path);
        if (bytes.isEmpty()) {
            message.smtpError =
                QStringLiteral("Impossible d'ouvrir le fichier suivant :\r\n\"%1\".").arg(a.path);
            return message;
        }
        m += delimiterLine;
        m += "Content-Type: " + a.contentType + ";\r\n";
        m += "   " + Composition::nameParameter("name", a.name) + crlf;
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment;\r\n";
        m += "   " + Composition::nameParameter("filename", a.name) + crlf;
        m += crlf;
        Base64::AppendBase64(m, bytes);
        m += crlf;
    }
    m += "--" + boundary + "--" + crlf;
    return message;
}

} // namespace glanzer
