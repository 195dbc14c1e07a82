#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace glanzer {

// One attached file.
struct AttachmentRecord {
    QString path; // the file on disk
    QString name; // the file name the recipient sees
    qint32 size = 0;
    QByteArray contentType = "application/octet-stream";
};

// The files attached to the message being sent, in order; at most 255.
using AttachmentList = std::vector<AttachmentRecord>;

// Every byte of an outgoing message between the server's "354" and the final dot, before SMTP
// transparency. Texts the Windows-1252 code page holds become its bytes, and the text part says
// "iso-8859-1" all the same, as the mail format always has; any other text goes in UTF-8.
namespace Composition {

// "From: <sender>" CR LF; the address as held, without a display name.
QByteArray fromLine(const QString& sender);

// "To: " and one "<address>" per recipient, folded onto a TAB-led line after each comma.
// No recipient gives "To: <>".
QByteArray toHeader(const QStringList& recipients);

// "Subject: " and the subject as one encoded word, CR LF. A subject too long for one line of
// 998 octets is folded instead: encoded words on continuation lines of at most 76 characters.
// A subject Windows-1252 cannot hold goes as UTF-8 encoded words, one per line of at most 76.
QByteArray subjectLine(const QString& subject);

// The attachment's name as the "name" and "filename" parameters give it: quoted when it is
// ASCII, else in UTF-8 as RFC 2231 extended parameters ("filename*=utf-8''%C3%A9cran.jpg").
QByteArray nameParameter(const char* parameter, const QString& name);

// "Date: " and the time as RFC 5322 §3.3 writes it ("Tue, 15 Dec 2026 13:05:09 +0100"), CR LF.
QByteArray dateLine(const QDateTime& time);

// "Message-ID: <unique@domain>" CR LF: the domain of the sender's address, or `hostName` when
// the address has no usable domain.
QByteArray messageIdLine(const QString& sender, const QString& hostName, const QByteArray& unique);

} // namespace Composition

// True when every character of `text` has a byte in Windows-1252.
bool fitsWindows1252(QStringView text);

// The subject as a single RFC 2047 "Q" encoded word in iso-8859-1, whatever it holds.
QByteArray encodeSubject(const QString& subject);

struct ComposedMessage {
    QByteArray text;
    // Empty, or the error text naming the first attachment that could not be read.
    QString smtpError;
};

// About how many bytes ComposeMessage gives for this body and these attachments.
qsizetype expectedMessageSize(const QString& body, const AttachmentList& attachmentList);

// The MIME headers, the plain-text part holding `body` (its line breaks made CR LF) and one
// Base64 part per attachment, up to the close-delimiter line. The boundary is
// "----=_BaliseMIME" unless the body or an attachment's name holds it; the text part is in
// Windows-1252 when it can be, else in UTF-8, and 8-bit
// unless one of its lines is longer than 998 octets, then quoted-printable. An attachment that
// cannot be read (or is empty) ends the text right there, without the close-delimiter, and
// sets the error text. `head` (header fields) comes first, in the same buffer.
ComposedMessage composeMessage(const QString& body, const AttachmentList& attachmentList,
                               QByteArrayView head = {});

} // namespace glanzer
