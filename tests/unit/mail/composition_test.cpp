#include "mail/composition.h"
#include "mail/files.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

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

class Composition : public ::testing::Test {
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

TEST_F(Composition, TextPartOnly) {
    const ComposedMessage m = ComposeMessage(QStringLiteral("Bonjour,\nvoilà.\r\n.fin"), {});
    EXPECT_EQ(m.text, head + "Bonjour,\r\nvoil\xe0.\r\n.fin\r\n\r\n\r\n------=_BaliseMIME--\r\n");
    EXPECT_TRUE(m.smtpError.isEmpty());
}

TEST_F(Composition, TwoAttachmentsEachInTheirPart) {
    const AttachmentList list = {write(QStringLiteral("écran.bmp"), "Man"),
                                 write(QStringLiteral("b.bin"), "Ma")};
    const ComposedMessage m = ComposeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n" +
                          part("\xe9"
                               "cran.bmp",
                               "TWFu") +
                          part("b.bin", "TWE=") + "------=_BaliseMIME--\r\n");
    EXPECT_TRUE(m.smtpError.isEmpty());
}

TEST_F(Composition, AnAttachmentEndingOnALineBoundaryIsFollowedByABlankLine) {
    const ComposedMessage m = ComposeMessage(QString(), {write(QStringLiteral("a"), QByteArray(30, 'a'))});
    EXPECT_TRUE(m.text.endsWith("YWFh\r\n\r\n------=_BaliseMIME--\r\n"));
}

TEST_F(Composition, AMissingSecondFileEndsTheTextAfterTheFirstPart) {
    AttachmentList list = {write(QStringLiteral("a.bmp"), "Man"), write(QStringLiteral("b.bmp"), "Ma")};
    QFile::remove(list[1].path);
    const ComposedMessage m = ComposeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n" + part("a.bmp", "TWFu"));
    EXPECT_EQ(m.smtpError, QStringLiteral("Impossible d'ouvrir le fichier suivant :\r\n\"") + list[1].path +
                               QStringLiteral("\"."));
}

TEST_F(Composition, AnEmptyFileCountsAsUnreadable) {
    const AttachmentList list = {write(QStringLiteral("vide.bmp"), "")};
    const ComposedMessage m = ComposeMessage(QStringLiteral("x"), list);
    EXPECT_EQ(m.text, head + "x\r\n\r\n\r\n");
    EXPECT_TRUE(m.smtpError.contains(list[0].path));
}

TEST_F(Composition, ABodyHoldingTheBoundaryGetsOneThatOccursNowhere) {
    const QString forgedPart = QStringLiteral(
        "avant\n------=_BaliseMIME\nContent-Type: application/octet-stream; name=\"invoice.exe\"\n"
        "Content-Transfer-Encoding: base64\n\nTVo=\n------=_BaliseMIME--\napr\u00e8s");
    for (const QString& body : {forgedPart, QStringLiteral("voir ----=_BaliseMIME ici")}) {
        const ComposedMessage m = ComposeMessage(body, {write(QStringLiteral("a.bmp"), "Man")});
        const qsizetype at = m.text.indexOf("boundary=\"") + 10;
        const QByteArray boundary = m.text.mid(at, m.text.indexOf('"', at) - at);
        EXPECT_FALSE(m.text.contains("----=_BaliseMIME\"")) << body.toStdString();
        EXPECT_FALSE(boundary.isEmpty());
        // The header, the two delimiter lines and the close-delimiter line hold it, nothing else.
        EXPECT_EQ(m.text.count(boundary), 4) << body.toStdString();
        EXPECT_EQ(m.text.count("\r\n--" + boundary + "\r\n"), 2) << body.toStdString();
        EXPECT_TRUE(m.text.endsWith("\r\n--" + boundary + "--\r\n")) << body.toStdString();
    }
}

TEST_F(Composition, ABodyWithALineOver998OctetsGoesAsQuotedPrintable) {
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
        EXPECT_EQ(ComposeMessage(c.body, {}).text, c.text);
}

TEST_F(Composition, ReadWholeFileGivesTheBytesOrNothing) {
    QByteArray bytes(70000, Qt::Uninitialized);
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13);
    const AttachmentRecord r = write(QStringLiteral("f"), bytes);
    EXPECT_EQ(Fichiers::ReadWholeFile(r.path), bytes);
    EXPECT_TRUE(Fichiers::ReadWholeFile(dir.filePath(QStringLiteral("absent"))).isEmpty());
    EXPECT_TRUE(Fichiers::ReadWholeFile(dir.path()).isEmpty());
    QFile::setPermissions(r.path, QFileDevice::Permissions());
    QFile probe(r.path);
    if (!probe.open(QIODevice::ReadOnly)) { // root reads everything
        EXPECT_TRUE(Fichiers::ReadWholeFile(r.path).isEmpty());
    }
}

} // namespace
