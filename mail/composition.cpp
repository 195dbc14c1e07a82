#include "mail/composition.h"

#include "lang/windows1252.h"
#include "mail/base64.h"
#include "mail/files.h"
#include "mail/large_buffer.h"

namespace {

constexpr auto crlf = "\r\n";
constexpr auto delimiterLine = "------=_BaliseMIME\r\n";
constexpr auto closeDelimiterLine = "------=_BaliseMIME--\r\n";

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

} // namespace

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

QByteArray subjectLine(const QString& subject) {
    return "Subject: " + EncodeSubject(subject) + crlf;
}

} // namespace Composition

QByteArray EncodeSubject(const QString& subject) {
    static constexpr char hex[] = "0123456789ABCDEF";
    QByteArray word = "=?iso-8859-1?Q?";
    for (char b : Windows1252::encode(subject)) {
        const auto u = static_cast<unsigned char>(b);
        if (u == ' ') {
            word += '_';
        } else if (u >= 33 && u <= 126 && u != '=' && u != '?' && u != '_') {
            word += b;
        } else {
            word += '=';
            word += hex[u >> 4];
            word += hex[u & 15];
        }
    }
    return word + "?=";
}

ComposedMessage ComposeMessage(const QString& body, const AttachmentList& attachmentList) {
    ComposedMessage message;
    QByteArray& m = message.text;
    qsizetype expected = body.size() * 2 + 1024;
    for (const AttachmentRecord& a : attachmentList)
        expected += qsizetype(a.size) / 3 * 4 * 42 / 40 + 512;
    reserveLarge(m, expected);

    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"----=_BaliseMIME\"\r\n";
    m += "X-Mailer: Ferrowin\r\n";
    m += crlf;
    m += "This is a multi-part message in MIME format.\r\n";
    m += crlf;
    m += delimiterLine;
    m += "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n";
    m += "Content-Transfer-Encoding: 8bit\r\n";
    m += crlf;
    m += Windows1252::encode(withCrLf(body));
    m += "\r\n\r\n\r\n";

    for (const AttachmentRecord& a : attachmentList) {
        const QByteArray bytes = Fichiers::ReadWholeFile(a.path);
        if (bytes.isEmpty()) {
            message.smtpError =
                QStringLiteral("Impossible d'ouvrir le fichier suivant :\r\n\"%1\".").arg(a.path);
            return message;
        }
        const QByteArray name = Windows1252::encode(a.name);
        m += delimiterLine;
        m += "Content-Type: application/octet-stream;\r\n";
        m += "   name=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n";
        m += "Content-Disposition: attachment;\r\n";
        m += "   filename=\"" + name + "\"\r\n";
        m += crlf;
        Base64::AppendBase64(m, bytes);
        m += crlf;
    }
    m += closeDelimiterLine;
    return message;
}
