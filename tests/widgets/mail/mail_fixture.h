#pragma once

#include "mail/mail_settings.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

// A capture to send and the settings of a local server, with temporary files kept in a folder
// of the test's own so that leftovers show.
class MailFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        savedTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toUtf8());
        picture = QImage(64, 48, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x * 4, y * 5, (x ^ y) * 3));
    }
    void TearDown() override { qputenv("TMPDIR", savedTmp); }

    MailSettings settings(quint16 port, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const {
        MailSettings s;
        s.smtpServer = QStringLiteral("127.0.0.1");
        s.senderAddress = senderAddress;
        s.port = port;
        s.idleTimeout = timeout;
        return s;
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
    QString senderAddress = QStringLiteral("moi@example.org");
};
