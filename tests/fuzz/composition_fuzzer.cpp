// A message for any sender, recipients, subject, body and attachments, composed and sent by the
// real session to a server in this process and read back as a server and a mail reader would:
// - every command is one line, MAIL FROM and each RCPT TO naming their own address;
// - the data holds no bare CR or LF and no line over 998 octets, and the end-of-data line comes
//   only at its end (after it the client says nothing but QUIT);
// - the MIME structure holds: subject, body and each attachment come back as they were sent.
#include "fuzz_support.h"

#include "lang/windows1252.h"
#include "mail/outgoing_message.h"
#include "mail/send_result_text.h"
#include "mail/send_workflow.h"
#include "mail/smtp_protocol.h"
#include "mail/smtp_session.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QHostInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

using namespace glanzer;

namespace {

// What one session brought to the server: the command lines as received, and the data
// between "354" and the end-of-data line, its last CR LF included.
struct Session {
    // Each command line as received, with whatever line ending it came with, so the checks below
    // can count its CR and LF bytes.
    QList<QByteArray> commands;
    QByteArray data;
    // Set once the end-of-data line was seen; `over` is set when the client disconnects, and
    // take() waits on it.
    bool dataEnded = false;
    bool over = false;
};

// An SMTP server that accepts everything and keeps what it was sent.
class RecordingServer {
public:
    // Listens on the loopback address at a port the system picks, which port() then reports to
    // each run's settings.
    RecordingServer() {
        require(m_server.listen(QHostAddress::LocalHost), "the server listens");
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            // Every waiting connection is served in turn; serve() resets the parse state but not
            // m_session, so only take() starts a fresh record.
            while (QTcpSocket* socket = m_server.nextPendingConnection())
                serve(socket);
        });
    }

    quint16 port() const { return m_server.serverPort(); }

    // The next session, once the client has left it.
    Session take() {
        // Waits up to ten seconds, running the event loop in slices of 10 ms, because the server
        // and the client share this one thread.
        const QDeadlineTimer deadline(10000);
        while (!m_session.over && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        require(m_session.over, "the client ends its session");
        // Deletes now the socket that deleteLater scheduled on disconnect, so it is gone before
        // the next run begins.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Hands the record over and leaves an empty one for the next session.
        return std::exchange(m_session, Session{});
    }

private:
    // Each connection starts with an empty buffer, outside the data, and gets the 220 greeting a
    // client waits for before HELO.
    void serve(QTcpSocket* socket) {
        m_buffer.clear();
        m_inData = false;
        // The socket is the context of both connections, so they go away with it.
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(*socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            m_session.over = true;
            socket->deleteLater();
        });
        socket->write("220 fuzz\r\n");
    }

    // Loops until the buffer holds no complete unit, because one read may carry several commands,
    // or the data and the QUIT after it.
    void onReadyRead(QTcpSocket& socket) {
        m_buffer += socket.readAll();
        for (;;) {
            if (m_inData) {
                // With empty data the buffer starts with the end-of-data line, and end = -2 makes
                // the sums below work: first(0) is empty and remove takes 3 bytes. Otherwise, with
                // "\r\n.\r\n" found at 7, the data is the first 9 bytes, its last CR LF kept, and
                // 12 bytes go.
                const qsizetype end = m_buffer.startsWith(".\r\n") ? -2 : m_buffer.indexOf("\r\n.\r\n");
                if (end == -1)
                    return;
                m_session.data = m_buffer.first(end + 2);
                m_session.dataEnded = true;
                m_buffer.remove(0, end + 5);
                m_inData = false;
                socket.write("250 ok\r\n");
                continue;
            }
            // Outside the data a command ends at LF alone, so a bare CR inside a line stays in
            // that line and fails the one-line check later.
            const qsizetype lf = m_buffer.indexOf('\n');
            if (lf < 0)
                return;
            const QByteArray line = m_buffer.first(lf + 1);
            m_buffer.remove(0, lf + 1);
            m_session.commands << line;
            // The verb is compared on its first four letters in upper case, so "quit" or "Data"
            // count too; every other command is accepted with 250.
            const QByteArray verb = line.first(std::min<qsizetype>(4, line.size())).toUpper();
            if (verb == "DATA") {
                m_inData = true;
                socket.write("354 go\r\n");
            } else if (verb == "QUIT") {
                socket.write("221 bye\r\n");
                // Disconnecting ends the session; the disconnected handler then marks it over.
                socket.disconnectFromHost();
            } else {
                socket.write("250 ok\r\n");
            }
        }
    }

    QTcpServer m_server;
    Session m_session;
    QByteArray m_buffer;
    bool m_inData = false;
};

struct Header {
    QByteArray name;
    QByteArray value; // unfolded: the CR LF before each continuation taken out
};

// A block of header lines up to (not including) the empty line; the rest after that line.
std::vector<Header> readHeaders(const QList<QByteArray>& lines, qsizetype& at) {
    std::vector<Header> headers;
    for (; at < lines.size() && !lines[at].isEmpty(); ++at) {
        const QByteArray& line = lines[at];
        // A continuation line keeps its leading blank and is appended to the previous header's
        // value.
        if (line.startsWith(' ') || line.startsWith('\t')) {
            require(!headers.empty(), "a continuation line follows a header");
            headers.back().value += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        require(colon > 0, "a header line has a name and a colon");
        // Names are kept in lower case, so callers look headers up by lower-case name; the value
        // keeps everything after the colon, leading blank included.
        headers.push_back({line.first(colon).toLower(), line.sliced(colon + 1)});
    }
    // Running out of lines before the empty one fails the check; on success `at` is left on the
    // first line after it.
    require(at < lines.size(), "headers end with an empty line");
    ++at;
    return headers;
}

QByteArray headerValue(const std::vector<Header>& headers, QByteArrayView name) {
    const QByteArray* found = nullptr;
    for (const Header& h : headers)
        if (h.name == name) {
            // A header found twice fails the check rather than taking either copy, so duplicates
            // in the message are caught.
            require(found == nullptr, "a header is given once");
            found = &h.value;
        }
    require(found != nullptr, "a header the message needs is there");
    return *found;
}

// A parameter of a header value: `name="value"` or `name=value`.
QByteArray parameter(const QByteArray& value, QByteArrayView name) {
    // The search ignores case in the value but takes `name` as given, so callers pass it in lower
    // case.
    const qsizetype at = value.toLower().indexOf(name.toByteArray() + '=');
    require(at >= 0, "a parameter the message needs is there");
    const QByteArray rest = value.sliced(at + name.size() + 1);
    if (rest.startsWith('"')) {
        const qsizetype close = rest.indexOf('"', 1);
        require(close > 0, "a quoted parameter is closed");
        return rest.sliced(1, close - 1);
    }
    // An unquoted value ends at a semicolon or a blank.
    qsizetype end = 0;
    while (end < rest.size() && rest[end] != ';' && rest[end] != ' ' && rest[end] != '\t')
        ++end;
    return rest.first(end);
}

// Declared ahead because nameFrom, above its definition, uses it.
int hexDigit(char c);

// A file name parameter as a reader decodes it: quoted ASCII, or RFC 2231 "name*=utf-8''%XX…".
QString nameFrom(const QByteArray& value, QByteArrayView name) {
    // The extended form wins whenever "name*=" appears. After the seven characters of "utf-8''"
    // each %XX becomes one octet and the octets are read as UTF-8: "utf-8''%C3%A9.jpg" gives
    // "é.jpg".
    if (value.toLower().contains(name.toByteArray() + "*=")) {
        const QByteArray extended = parameter(value, name.toByteArray() + '*');
        require(extended.toLower().startsWith("utf-8''"), "an extended name says its charset");
        QByteArray octets;
        for (qsizetype i = 7; i < extended.size(); ++i) {
            if (extended[i] != '%') {
                octets += extended[i];
                continue;
            }
            require(i + 2 < extended.size() && hexDigit(extended[i + 1]) >= 0 &&
                        hexDigit(extended[i + 2]) >= 0,
                    "a percent escape has two hex digits");
            octets += char(hexDigit(extended[i + 1]) * 16 + hexDigit(extended[i + 2]));
            i += 2;
        }
        return QString::fromUtf8(octets);
    }
    // The plain form's bytes are taken as Latin-1, one character each.
    return QString::fromLatin1(parameter(value, name));
}

int hexDigit(char c) {
    // Decimal digits come from digitValue, letters A to F in either case follow, and anything else
    // gives -1, which callers check.
    const int value = QChar::fromLatin1(c).digitValue();
    if (value >= 0)
        return value;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// "=XX" escapes, and "=" at a line's end as a soft line break.
QByteArray quotedPrintableDecoded(const QByteArray& text, bool underscoreIsSpace) {
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // A soft break: the '=' and its CR LF are skipped (i moves on by two, the loop by one) and
        // add nothing.
        if (c == '=' && text.sliced(i + 1).startsWith("\r\n")) {
            i += 2;
        } else if (c == '=') {
            // Needs two characters after the '='; "=4" at the end of the text fails the check.
            require(i + 2 < text.size(), "an escape has two hexadecimal digits");
            const int high = hexDigit(text[i + 1]);
            const int low = hexDigit(text[i + 2]);
            require(high >= 0 && low >= 0, "an escape has two hexadecimal digits");
            out += char(high * 16 + low);
            i += 2;
        } else {
            // In encoded words '_' stands for a space, which only the subject asks for.
            out += underscoreIsSpace && c == '_' ? ' ' : c;
        }
    }
    return out;
}

QByteArray base64Decoded(QByteArray text) {
    // The transfer encoding's line breaks are taken out first, since the strict decoder would
    // refuse them.
    text.replace("\r\n", "");
    const auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    require(decoded.decodingStatus == QByteArray::Base64DecodingStatus::Ok, "Base64 decodes");
    return decoded.decoded;
}

// The bytes of an unstructured header made of RFC 2047 encoded words.
QByteArray encodedWordsDecoded(const QByteArray& value) {
    QByteArray out;
    // simplified() folds the header's line breaks and blanks into single spaces, so each word
    // splits out; the blanks between encoded words add nothing, and the decoded bytes are joined.
    for (const QByteArray& word : value.simplified().split(' ')) {
        const QList<QByteArray> fields = word.split('?');
        // "=?utf-8?Q?a_b?=" splits on '?' into "=", "utf-8", "Q", "a_b", "="; the charset is not
        // looked at here, as the caller picks the encoding to compare against.
        require(fields.size() == 5 && fields[0] == "=" && fields[4] == "=", "the subject is encoded words");
        const QByteArray encoding = fields[2].toUpper();
        require(encoding == "Q" || encoding == "B", "an encoded word is Q or B");
        out += encoding == "Q" ? quotedPrintableDecoded(fields[3], true) : base64Decoded(fields[3]);
    }
    return out;
}

// Every kind of line break a user types, as CR LF.
QString withCrLf(QString text) {
    // CR LF goes to LF first so it does not count as two breaks: "a\r\nb\rc" becomes "a\nb\nc" and
    // then "a\r\nb\r\nc".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    text.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    return text;
}

struct Attachment {
    QString name;
    QByteArray bytes;
};

// The message's lines (without their CR LF) read back as a mail reader would.
void checkMessage(const QList<QByteArray>& lines, const MailDraft& draft, const QString& sender,
                  const std::vector<Attachment>& attachments) {
    qsizetype at = 0;
    const std::vector<Header> headers = readHeaders(lines, at);
    // From carries the bare address in angle brackets, in Windows-1252 bytes as the SMTP commands
    // are.
    require(headerValue(headers, "from").trimmed() == '<' + Windows1252::encode(sender) + '>',
            "From names the sender");
    // Addresses with a comma cannot be told apart from the separator; the others read back.
    if (std::none_of(draft.recipients.begin(), draft.recipients.end(),
                     [](const QString& r) { return r.contains(u','); })) {
        QList<QByteArray> expected;
        for (const QString& r : draft.recipients)
            expected << '<' + Windows1252::encode(r) + '>';
        QList<QByteArray> named;
        for (const QByteArray& address : headerValue(headers, "to").split(','))
            named << address.trimmed();
        // With no recipients the To header must still be there, holding "<>".
        require(named == (expected.isEmpty() ? QList<QByteArray>{"<>"} : expected),
                "To names the recipients");
    }
    // Texts Windows-1252 cannot hold go as UTF-8, as their charset says.
    const QByteArray subject = headerValue(headers, "subject");
    // Whether any encoded word says UTF-8 decides, for the whole subject, between UTF-8 and
    // Windows-1252.
    const bool subjectInUtf8 = subject.toLower().contains("=?utf-8?");
    require(encodedWordsDecoded(subject) ==
                (subjectInUtf8 ? draft.subject.toUtf8() : Windows1252::encode(draft.subject)),
            "the subject reads back");
    const QByteArray contentType = headerValue(headers, "content-type");
    require(contentType.trimmed().toLower().startsWith("multipart/mixed;"), "the message is multipart/mixed");
    const QByteArray boundary = parameter(contentType, "boundary");

    // The body: parts between delimiter lines, the last followed by the close-delimiter.
    std::vector<QList<QByteArray>> parts;
    bool closed = false;
    // Lines before the first delimiter fall into no part, and the loop stops at the
    // close-delimiter, so whatever follows it is not read.
    for (; at < lines.size() && !closed; ++at) {
        const QByteArray& line = lines[at];
        if (line == "--" + boundary + "--")
            closed = true;
        else if (line == "--" + boundary)
            parts.emplace_back();
        else if (!parts.empty())
            parts.back() << line;
    }
    require(closed, "the message ends with its close-delimiter");
    // With two attachments this asks for three parts, the body first.
    require(parts.size() == attachments.size() + 1, "one part for the body and one per attachment");

    qsizetype partAt = 0;
    const std::vector<Header> text = readHeaders(parts[0], partAt);
    require(headerValue(text, "content-type").trimmed().toLower().startsWith("text/plain"),
            "the body is text/plain");
    const QByteArray encoding = headerValue(text, "content-transfer-encoding").trimmed().toLower();
    // The body's lines are joined back with CR LF, so quoted-printable soft breaks can be undone.
    const QByteArray content = parts[0].sliced(partAt).join("\r\n");
    require(encoding == "8bit" || encoding == "quoted-printable", "the body is 8bit or quoted-printable");
    const QByteArray body = encoding == "8bit" ? content : quotedPrintableDecoded(content, false);
    // The charset parameter decides how the draft's body is encoded for the comparison, after its
    // line breaks become CR LF as the message carries them.
    const bool bodyInUtf8 = parameter(headerValue(text, "content-type"), "charset").toLower() == "utf-8";
    const QByteArray expectedBody =
        bodyInUtf8 ? withCrLf(draft.body).toUtf8() : Windows1252::encode(withCrLf(draft.body));
    // Line breaks may come after the body before the delimiter; the next check lets through those
    // and nothing else.
    require(body.startsWith(expectedBody), "the body reads back");
    require(std::all_of(body.begin() + expectedBody.size(), body.end(),
                        [](char c) { return c == '\r' || c == '\n'; }),
            "only line breaks follow the body");

    for (std::size_t i = 0; i < attachments.size(); ++i) {
        partAt = 0;
        const std::vector<Header> part = readHeaders(parts[i + 1], partAt);
        // Both the Content-Type name and the Content-Disposition filename are decoded, plain or
        // extended, and each must equal the name given.
        require(nameFrom(headerValue(part, "content-type"), "name") == attachments[i].name,
                "the attachment's type names it");
        require(nameFrom(headerValue(part, "content-disposition"), "filename") == attachments[i].name,
                "the attachment's disposition names it");
        require(headerValue(part, "content-transfer-encoding").trimmed().toLower() == "base64",
                "the attachment is Base64");
        require(base64Decoded(parts[i + 1].sliced(partAt).join("\r\n")) == attachments[i].bytes,
                "the attachment reads back");
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // The application object must outlive every run, for the server's sockets and the event loop,
    // so it is static.
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // One server and one folder serve every run: the port stays the same, and each run overwrites
    // the files named 0 and 1.
    static RecordingServer server;
    static const QTemporaryDir folder;
    FuzzedDataProvider input(data, size);

    MailSettings settings;
    settings.smtpServer = QStringLiteral("127.0.0.1");
    // The settings point the session at the recording server in this process.
    settings.port = server.port();
    settings.senderAddress = takeText(input, 64);
    settings.idleTimeout = std::chrono::seconds(5);
    MailDraft draft;
    for (int n = input.ConsumeIntegralInRange(0, 3); n > 0; --n)
        draft.recipients << takeText(input, 64);
    draft.subject = takeText(input);
    std::vector<Attachment> attachments(input.ConsumeIntegralInRange(0, 2));
    for (std::size_t i = 0; i < attachments.size(); ++i) {
        const QString name = takeText(input, 32);
        // A name that captureNameFailure refuses is replaced by "capture", and ".jpg" always
        // follows, so only accepted names reach the composer.
        attachments[i].name =
            (captureNameFailure(name) == SendFailure::None ? name : QStringLiteral("capture")) +
            QStringLiteral(".jpg");
        const std::string bytes = input.ConsumeRandomLengthString(512);
        attachments[i].bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
        const QString path = folder.filePath(QString::number(i));
        QFile file(path);
        require(file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                    file.write(attachments[i].bytes) == attachments[i].bytes.size(),
                "an attachment can be written");
        // Each draft attachment gives the file's path, its name and its size in bytes.
        draft.attachments.push_back({path, attachments[i].name, qint32(bytes.size())});
    }
    // Whatever input is left becomes the body, read as UTF-8.
    draft.body = QString::fromStdString(input.ConsumeRemainingBytesAsString());

    // A message cut short at an attachment that cannot be read never goes.
    const bool unreadable = std::any_of(attachments.begin(), attachments.end(),
                                        [](const Attachment& a) { return a.bytes.isEmpty(); });
    const ComposedMessage composed = outgoingMessage(
        settings.senderAddress, draft, QDateTime::currentDateTime(), QHostInfo::localHostName());
    // An attachment of zero bytes is the case taken as unreadable: composition must report an
    // error exactly then, and none otherwise.
    require(composed.smtpError.isEmpty() != unreadable,
            "the composition fails exactly when an attachment cannot be read");
    if (unreadable)
        return 0;

    SmtpSession smtp(settings, draft.recipients, composed.text);
    std::optional<SendResult> result;
    QObject::connect(&smtp, &SmtpSession::finished, [&](const SendResult& r) { result = r; });
    smtp.start();
    // take() waits for the client to disconnect; the loop after it waits for finished, which may
    // come after the server has seen the end.
    const Session session = server.take();
    const QDeadlineTimer deadline(10000);
    while (!result && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    require(result.has_value(), "the session tells its outcome");
    const QString error = SendResultText::message(*result, nullptr);

    for (const QByteArray& command : session.commands)
        require(command.endsWith("\r\n") && command.count('\r') == 1 && command.count('\n') == 1,
                "every command is one line ending with CR LF");
    require(!session.commands.isEmpty() && session.commands.front().startsWith("HELO "),
            "the session opens with HELO");
    require(session.commands.back() == "QUIT\r\n", "the session ends with QUIT");
    if (Smtp::unsafeAddress(settings.senderAddress, draft.recipients) != SendFailure::None) {
        // A refused address leaves only HELO and QUIT on the server, and an error text for the
        // user.
        require(!error.isEmpty() && session.commands.size() == 2, "an unsafe address is refused before MAIL");
        return 0;
    }
    // Two recipients give six commands: HELO, MAIL, two RCPT, DATA, QUIT; MAIL sits at index 1,
    // the recipients from index 2, and DATA right after them.
    require(session.commands.size() == draft.recipients.size() + 4,
            "HELO, MAIL, one RCPT each, DATA and QUIT");
    require(session.commands[1] == "MAIL FROM:<" + Windows1252::encode(settings.senderAddress) + ">\r\n",
            "MAIL FROM names the sender");
    for (qsizetype i = 0; i < draft.recipients.size(); ++i)
        require(session.commands[i + 2] == "RCPT TO:<" + Windows1252::encode(draft.recipients[i]) + ">\r\n",
                "RCPT TO names its recipient");
    require(session.commands[draft.recipients.size() + 2] == "DATA\r\n", "DATA follows the recipients");
    require(session.dataEnded, "the data ends with its end-of-data line");

    const QByteArray& message = session.data;
    // Every CR must be followed by LF, and every LF preceded by CR.
    for (qsizetype i = 0; i < message.size(); ++i) {
        if (message[i] == '\r')
            require(i + 1 < message.size() && message[i + 1] == '\n', "no bare CR");
        if (message[i] == '\n')
            require(i > 0 && message[i - 1] == '\r', "no bare LF");
    }
    require(message.endsWith("\r\n"), "the data ends with a line break");
    // The receiving side takes out the dot that transparency added; the line limit does not
    // count it (RFC 5321 §4.5.3.1.6).
    QList<QByteArray> lines;
    // Every CR stands before an LF by now, so dropping them all and cutting the final LF leaves
    // one entry per line, with no empty entry at the end.
    for (const QByteArray& line : QByteArray(message).replace('\r', "").chopped(1).split('\n')) {
        lines << (line.startsWith('.') ? line.sliced(1) : line);
        require(lines.back().size() <= 998, "no line over 998 octets");
    }
    // Only after the protocol checks must the send have succeeded, and the message that went must
    // be the composed text byte for byte.
    require(error.isEmpty(), "the send succeeds");
    require(result->message == composed.text, "the outcome holds the message that went");
    // The lines read back, their transparency dots removed, are the message a reader would see.
    checkMessage(lines, draft, settings.senderAddress, attachments);
    return 0;
}
