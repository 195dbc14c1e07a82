/*
 * Checks the mail messages the program builds. composeMessage turns a body and attachment files
 * into a MIME multipart text: a head, the body as the text part, and one base64 part per
 * attachment. A closing boundary line ends the message, and an error text is set when a file can't
 * be read. The Composition helpers build name parameters, Date and Message-ID lines.
 * outgoingMessage builds the whole message, which Python's email package reads back to show that
 * subject and body survive in any script.
 */
#include "io/whole_file.h"
#include "mail/composition.h"
#include "mail/outgoing_message.h"
#include "tests/support/tools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// The head expected when the body does not hold the boundary: MIME headers, the preamble line,
// then the text part's headers declaring iso-8859-1 and 8bit.
const QByteArray head = "MIME-Version: 1.0\r\n"
                        "Content-Type: multipart/mixed; boundary=\"----=_BaliseMIME\"\r\n"
                        "X-Mailer: Ferrowin\r\n"
                        "\r\n"
                        "This is a multi-part message in MIME format.\r\n"
                        "\r\n"
                        "------=_BaliseMIME\r\n"
                        "Content-Type: text/plain; charset=\"iso-8859-1\"\r\n"
                        "Content-Transfer-Encoding: 8bit\r\n"
                        "\r\n";

// An attachment part as expected for an ASCII name: name and filename quoted, continuation lines
// indented, the base64 followed by CR LF.
QByteArray part(const QByteArray& name, const QByteArray& base64) {
    return "------=_BaliseMIME\r\n"
           "Content-Type: application/octet-stream;\r\n"
           "   name=\"" +
           name +
           "\"\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment;\r\n"
           "   filename=\"" +
           name + "\"\r\n\r\n" + base64 + "\r\n";
}

// A part whose name is not ASCII: RFC 2231 parameters in UTF-8.
QByteArray extendedNamePart(const QByteArray& encodedName, const QByteArray& base64) {
    return "------=_BaliseMIME\r\n"
           "Content-Type: image/jpeg;\r\n"
           "   name*=utf-8''" +
           encodedName +
           "\r\n"
           "Content-Transfer-Encoding: base64\r\n"
           "Content-Disposition: attachment;\r\n"
           "   filename*=utf-8''" +
           encodedName + "\r\n\r\n" + base64 + "\r\n";
}

// Each test gets its own temporary folder; write puts the bytes in a file there and returns its
// path, name and size as a record.
class MessageComposition : public ::testing::Test {
protected:
    QTemporaryDir dir;

    AttachmentRecord write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return {path, name, qint32(bytes.size())};
    }
};

TEST_F(MessageComposition, TextPartOnly) {
    // A lone LF becomes CR LF, "à" becomes its one Windows-1252 byte, and a line starting with a
    // dot is left as is; after the body's closing CR LF come two blank lines, then the closing
    // boundary.
    const ComposedMessage m = composeMessage(QStringLiteral("Bonjour,\nvoilà.\r\n.fin"), {});
    EXPECT_EQ(m.text, head + "Bonjour,\r\nvoil\xe0.\r\n.fin\r\n\r\n\r\n------=_BaliseMIME--\r\n");
    EXPECT_TRUE(m.smtpError.isEmpty());
}

TEST_F(MessageComposition, TwoAttachmentsEachInTheirPart) {
    // "Man" and "Ma" encode to "TWFu" and "TWE="; the accented name goes in RFC 2231 form as
    // percent-encoded UTF-8, and the content type set on the record replaces
    // application/octet-stream.
    AttachmentList list = {write(QStringLiteral("écran 1.jpg"), "Man"), write(QStringLiteral("b.bin"), "Ma")};
    list[0].contentType = "image/jpeg";
    const ComposedMessage m = composeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n" + extendedNamePart("%C3%A9cran%201.jpg", "TWFu") +
                          part("b.bin", "TWE=") + "------=_BaliseMIME--\r\n");
    EXPECT_TRUE(m.smtpError.isEmpty());
}

TEST_F(MessageComposition, AnAttachmentEndingOnALineBoundaryIsFollowedByABlankLine) {
    // Thirty bytes encode to 40 characters with no padding, ending in "YWFh"; CR LF, an empty line
    // and the closing boundary still follow.
    const ComposedMessage m = composeMessage(QString(), {write(QStringLiteral("a"), QByteArray(30, 'a'))});
    EXPECT_TRUE(m.text.endsWith("YWFh\r\n\r\n------=_BaliseMIME--\r\n"));
}

TEST_F(MessageComposition, AMissingSecondFileEndsTheTextAfterTheFirstPart) {
    AttachmentList list = {write(QStringLiteral("a.bmp"), "Man"), write(QStringLiteral("b.bmp"), "Ma")};
    // Removing the second file after listing it makes its read fail: the text stops after the
    // first part with no closing boundary, and smtpError names the missing path.
    QFile::remove(list[1].path);
    const ComposedMessage m = composeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n" + part("a.bmp", "TWFu"));
    EXPECT_EQ(m.smtpError, QStringLiteral("Impossible d'ouvrir le fichier suivant :\r\n\"") + list[1].path +
                               QStringLiteral("\"."));
}

TEST_F(MessageComposition, AnEmptyFileCountsAsUnreadable) {
    // A zero-byte file is treated like a missing one: no part, no closing boundary, and its path
    // in the error.
    const AttachmentList list = {write(QStringLiteral("vide.bmp"), "")};
    const ComposedMessage m = composeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n");
    EXPECT_TRUE(m.smtpError.contains(list[0].path));
}

// The forged body holds the default delimiter lines, so composeMessage must pick a boundary found
// nowhere else; the test takes it back out of the Content-Type header.
TEST_F(MessageComposition, ABodyHoldingTheBoundaryGetsOneThatOccursNowhere) {
    const QString forgedPart = QStringLiteral(
        "avant\n------=_BaliseMIME\nContent-Type: application/octet-stream; name=\"invoice.exe\"\n"
        "Content-Transfer-Encoding: base64\n\nTVo=\n------=_BaliseMIME--\napr\u00e8s");
    // The second body holds the boundary without the leading dashes of a delimiter line, which
    // must also force a new boundary.
    for (const QString& body : {forgedPart, QStringLiteral("voir ----=_BaliseMIME ici")}) {
        const ComposedMessage m = composeMessage(body, {write(QStringLiteral("a.bmp"), "Man")});
        // 10 is the length of boundary=" so at points at the first character of the boundary.
        const qsizetype at = m.text.indexOf("boundary=\"") + 10;
        const QByteArray boundary = m.text.mid(at, m.text.indexOf('"', at) - at);
        EXPECT_FALSE(m.text.contains("----=_BaliseMIME\"")) << body.toStdString();
        EXPECT_FALSE(boundary.isEmpty());
        // The header, the two delimiter lines and the close-delimiter line hold it, nothing else.
        EXPECT_EQ(m.text.count(boundary), 4) << body.toStdString();
        // The two delimiter lines open the text part and the attachment; the close delimiter ends
        // the text.
        EXPECT_EQ(m.text.count("\r\n--" + boundary + "\r\n"), 2) << body.toStdString();
        EXPECT_TRUE(m.text.endsWith("\r\n--" + boundary + "--\r\n")) << body.toStdString();
    }
}

// A body whose lines all hold at most 998 octets goes as 8bit, but one longer line switches the
// whole text part to quoted-printable. Traced: 1000 "a" become 13 soft-broken lines of 75 plus 25,
// "à" becomes =E0, "=" becomes =3D, and a blank before a line end becomes =20. A line starting
// with a dot is kept.
TEST_F(MessageComposition, ABodyWithALineOver998OctetsGoesAsQuotedPrintable) {
    QByteArray quotedPrintable;
    for (int i = 0; i < 13; ++i)
        quotedPrintable += QByteArray(75, 'a') + "=\r\n";
    quotedPrintable += QByteArray(25, 'a') + "\r\nvoil=E0 =3D fin=20\r\n.point";
    QByteArray eightBitHead = head;
    QByteArray quotedPrintableHead = head;
    quotedPrintableHead.replace("8bit", "quoted-printable");
    const struct {
        QString body;
        QByteArray text;
    } cases[] = {
        {QString(998, u'a') + QStringLiteral("\nvoilà"),
         eightBitHead + QByteArray(998, 'a') + "\r\nvoil\xe0\r\n\r\n\r\n------=_BaliseMIME--\r\n"},
        {QString(1000, u'a') + QStringLiteral("\nvoilà = fin \n.point"),
         quotedPrintableHead + quotedPrintable + "\r\n\r\n\r\n------=_BaliseMIME--\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(composeMessage(c.body, {}).text, c.text);
}

// Bytes i*13 wrap through all 256 values, so any text conversion would alter them; an absent file,
// a folder and an unreadable file all give empty bytes, the last checked only when the probe
// cannot open it.
TEST_F(MessageComposition, ReadWholeFileGivesTheBytesOrNothing) {
    QByteArray bytes(70000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    const AttachmentRecord r = write(QStringLiteral("f"), bytes);
    EXPECT_EQ(WholeFile::read(r.path), bytes);
    EXPECT_TRUE(WholeFile::read(dir.filePath(QStringLiteral("absent"))).isEmpty());
    EXPECT_TRUE(WholeFile::read(dir.path()).isEmpty());
    QFile::setPermissions(r.path, QFileDevice::Permissions());
    QFile probe(r.path);
    if (!probe.open(QIODevice::ReadOnly)) { // root reads everything
        EXPECT_TRUE(WholeFile::read(r.path).isEmpty());
    }
}

} // namespace

namespace {

// Name parameters stay quoted for plain ASCII and switch to RFC 2231 percent-encoded UTF-8 for any
// other character, ";", quote and apostrophe included. Date lines have the day unpadded and the
// offset as sign, hours and minutes. Message-ID takes the domain after the sender's last "@". An
// empty domain or one like "exa mple>" falls back to the host name, and an empty host to
// localhost.
TEST(MessageHeaders, NameParametersDateAndMessageId) {
    EXPECT_EQ(::Composition::nameParameter("name", QStringLiteral("ecran.jpg")),
              QByteArray("name=\"ecran.jpg\""));
    EXPECT_EQ(::Composition::nameParameter("filename", QStringLiteral("Ärger€.jpg")),
              QByteArray("filename*=utf-8''%C3%84rger%E2%82%AC.jpg"));
    EXPECT_EQ(::Composition::nameParameter("name", QStringLiteral("été;\"x'.jpg")),
              QByteArray("name*=utf-8''%C3%A9t%C3%A9%3B%22x%27.jpg"));

    const QDateTime summer(QDate(2026, 7, 4), QTime(9, 5, 7), QTimeZone(2 * 3600));
    EXPECT_EQ(::Composition::dateLine(summer), QByteArray("Date: Sat, 4 Jul 2026 09:05:07 +0200\r\n"));
    const QDateTime west(QDate(2026, 12, 15), QTime(23, 59, 0), QTimeZone(-(3 * 3600 + 30 * 60)));
    EXPECT_EQ(::Composition::dateLine(west), QByteArray("Date: Tue, 15 Dec 2026 23:59:00 -0330\r\n"));

    struct Case {
        QString sender;
        QString host;
        QByteArray line;
    };
    const Case cases[] = {
        {QStringLiteral("moi@example.org"), QStringLiteral("vm"), "Message-ID: <u1@example.org>\r\n"},
        {QStringLiteral("moi"), QStringLiteral("poste-1"), "Message-ID: <u1@poste-1>\r\n"},
        {QString(), QStringLiteral("poste-1"), "Message-ID: <u1@poste-1>\r\n"},
        {QStringLiteral("a@b@c.fr"), QStringLiteral("vm"), "Message-ID: <u1@c.fr>\r\n"},
        {QStringLiteral("moi@exa mple>"), QStringLiteral("vm"), "Message-ID: <u1@vm>\r\n"},
        {QStringLiteral("moi@"), QString(), "Message-ID: <u1@localhost>\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(::Composition::messageIdLine(c.sender, c.host, "u1"), c.line) << c.sender.toStdString();
}

} // namespace

namespace {

// The message as Python's email package reads it: subject, the text part's content, defects.
QJsonObject parsedByPython(const QByteArray& message) {
    // Writes the message to a temporary file and runs python3 on it; the script takes the first
    // text/plain part and prints subject, decoded content, charset and the class names of all
    // defects as JSON, parsed back here.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("m.eml"));
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(message);
    f.close();
    const QString script = QStringLiteral(
        "import email, email.policy, json, sys\n"
        "m = email.message_from_bytes(open(sys.argv[1], 'rb').read(), policy=email.policy.default)\n"
        "text = next(p for p in m.walk() if p.get_content_type() == 'text/plain')\n"
        "defects = [type(d).__name__ for p in m.walk() for d in p.defects]\n"
        "json.dump({'subject': str(m['subject']), 'text': text.get_content(),\n"
        "           'charset': text.get_content_charset(), 'defects': defects}, sys.stdout)\n");
    const TestTools::ToolResult result =
        TestTools::runTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path});
    EXPECT_TRUE(result.finished && result.exitCode == 0) << result.err.toStdString();
    return QJsonDocument::fromJson(result.out).object();
}

// Each message is first checked byte by byte: every header byte is ASCII, each encoded-word header
// line is at most 76 characters once its CR is cut, and no line passes 999 bytes with its CR.
// Python must then read back the same subject and body, in UTF-8, without defects.
TEST(TextsInAnyScript, SubjectAndBodyOutsideWindows1252ArriveIntactInUtf8) {
    const struct {
        QString subject;
        QString body;
    } cases[] = {
        {QStringLiteral("Łódź Привет 😀 日本"), QStringLiteral("Zażółć gęślą jaźń — Привет")},
        {QStringLiteral("Zażółć gęślą jaźń — Привет"), QStringLiteral("Łódź\nПривет 😀\r\n日本\n")},
        // Long enough for several encoded words and, in the body, for quoted-printable lines.
        {QStringLiteral("Привет 😀 日本 = _?").repeated(12),
         QStringLiteral("Привет, 😀 日本 — ").repeated(80) + QStringLiteral("\nfin ")},
        // A subject the code page holds keeps it; the body alone goes in UTF-8.
        {QStringLiteral("Voilà l'écran"), QStringLiteral("😀")},
    };
    for (const auto& c : cases) {
        const MailDraft draft{{QStringLiteral("a@x.org")}, c.subject, c.body, {}};
        const QByteArray message = outgoingMessage(QStringLiteral("moi@example.org"), draft,
                                                   QDateTime::currentDateTime(), QStringLiteral("poste"))
                                       .text;
        const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
        // Every header byte is ASCII, and every header line holding words fits in 76.
        for (const QByteArray& line : head.split('\n')) {
            EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char b) { return uchar(b) < 128; }))
                << line.toStdString();
            if (line.contains("=?utf-8?Q?")) {
                EXPECT_LE(line.chopped(1).size(), 76) << line.toStdString();
            }
        }
        for (const QByteArray& line : message.split('\n'))
            EXPECT_LE(line.size(), 999);
        const QJsonObject parsed = parsedByPython(message);
        EXPECT_EQ(parsed["subject"].toString(), c.subject);
        // Line breaks compared as one kind: the message holds CR LF, as typed they may be either.
        QString typed = c.body;
        typed.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        // The body ends with a line end and a blank line before the delimiter's own CR LF, hence
        // the two added line feeds.
        EXPECT_EQ(parsed["text"].toString().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                  typed + QStringLiteral("\n\n"));
        EXPECT_EQ(parsed["charset"].toString(), QStringLiteral("utf-8"));
        EXPECT_TRUE(parsed["defects"].toArray().isEmpty()) << message.toStdString();
    }
}

// Text that fits Windows-1252 keeps that code page. The subject becomes an iso-8859-1 Q-encoded
// word with blanks as underscores, and the body goes as 8bit bytes.
TEST(TextsInAnyScript, TextsTheCodePageHoldsKeepItsBytes) {
    EXPECT_TRUE(fitsWindows1252(QStringLiteral("Voilà l'écran — 5 € œ")));
    EXPECT_FALSE(fitsWindows1252(QStringLiteral("Łódź")));
    EXPECT_FALSE(fitsWindows1252(QStringLiteral("😀")));
    const MailDraft draft{
        {QStringLiteral("a@x.org")}, QStringLiteral("Voilà — 5 €"), QStringLiteral("Très bien — 5 €"), {}};
    const QByteArray message = outgoingMessage(QStringLiteral("moi@example.org"), draft,
                                               QDateTime::currentDateTime(), QStringLiteral("poste"))
                                   .text;
    // The em dash and euro sign take the Windows-1252 bytes 0x97 and 0x80 under the iso-8859-1
    // label.
    EXPECT_TRUE(message.contains("Subject: =?iso-8859-1?Q?Voil=E0_=97_5_=80?=\r\n"));
    EXPECT_TRUE(message.contains("charset=\"iso-8859-1\"\r\nContent-Transfer-Encoding: 8bit\r\n\r\n"
                                 "Tr\xe8s bien \x97 5 \x80\r\n"));
}

} // namespace
