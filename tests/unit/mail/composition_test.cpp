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
