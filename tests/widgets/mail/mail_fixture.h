#pragma once

#include "mail/client_smtp.h"
#include "mail/mail_host.h"

#include <QDir>
#include <QDirIterator>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

// The main window's mail state, held by the test, with temporary files kept in a folder
// of the test's own so that leftovers show.
class MailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        lstFiles.setColumnCount(4);
        picture = QImage(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    MailHost host(quint16 port, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return MailHost{[this] { return picture; },
                        smtpServer,
                        senderAddress,
                        recipientCount,
                        attachmentCount,
                        attachmentList,
                        lstFiles,
                        txtDestinataire,
                        txtObjet,
                        txtBody,
                        List2,
                        socket,
                        port,
                        timeout};
    }

    // What the workflow left in the temporary folder.
    QStringList leftovers() const {
        QStringList found;
        QDirIterator it(tmp.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
        return found;
    }

    QTemporaryDir tmp;
    QByteArray savedTmp;
    QImage picture;
    QString smtpServer = QStringLiteral("127.0.0.1");
    QString senderAddress = QStringLiteral("moi@example.org");
    quint8 recipientCount = 1;
    quint8 attachmentCount = 0;
    AttachmentList attachmentList;
    QTreeWidget lstFiles;
    QString txtDestinataire;
    QString txtObjet;
    QString txtBody;
    QStringList List2;
    QTcpSocket socket;
};
