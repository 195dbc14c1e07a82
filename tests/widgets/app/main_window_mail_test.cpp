// The mail command sends the picture shown when its dialog opened, to a real SMTP server
// (aiosmtpd), the attachment read back by Python's email package and decoded by djpeg.
#include "app/main_window.h"
#include "app/settings.h"
#include "tests/unit/mail/smtp_peers.h"
#include "tests/unit/output/image_tools.h"
#include "viewer/current_capture.h"

#include <QAction>
#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// A 160x120 picture of one colour; the size is checked again on the decoded attachment.
QImage filled(QColor colour) {
    QImage picture(160, 120, QImage::Format_RGB32);
    picture.fill(colour);
    return picture;
}

TEST(MainWindowMail, TheMailCarriesThePictureShownWhenTheDialogOpened) {
    // Removing the file first means only the three mail values written below sit on top of the
    // defaults.
    QFile::remove(SettingsStore::defaultFilePath());
    SmtpSink sink;
    {
        // This store lives only in this block, which ends before the window loads the same file.
        SettingsStore store;
        store.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        store.write(Settings::mailSmtp, QStringLiteral("127.0.0.1"));
        store.write(Settings::mailPort, QString::number(sink.port()));
        store.write(Settings::mailEnvoiDe, QStringLiteral("moi@example.org"));
    }
    MainWindow window(createBackends());
    window.load();
    window.show();
    // Red is current when the dialog opens; blue replaces it afterwards, and the mail must still
    // carry red.
    window.currentCapture().set(filled(Qt::red));
    window.findChild<QAction*>(QStringLiteral("mailButton"))->trigger();
    auto* dialog = window.findChild<QWidget*>(QStringLiteral("mailDialog"));
    ASSERT_NE(dialog, nullptr);

    // Another capture arrives while the dialog is open.
    window.currentCapture().set(filled(Qt::blue));
    dialog->findChild<QLineEdit*>(QStringLiteral("captureNameField"))->setText(QStringLiteral("ecran"));
    dialog->findChild<QLineEdit*>(QStringLiteral("recipientsField"))->setText(QStringLiteral("a@x.org"));
    dialog->findChild<QPushButton*>(QStringLiteral("sendButton"))->click();

    // Waits up to 30 s for the first message the sink received, given as JSON.
    const QJsonObject message = sink.message(1, 30'000);
    // The attachment is the message's second part, its payload in base64.
    const QJsonObject attachment = message[QStringLiteral("parts")].toArray().at(1).toObject();
    ASSERT_EQ(attachment[QStringLiteral("filename")].toString(), QStringLiteral("ecran.jpg"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ecran.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray::fromBase64(attachment[QStringLiteral("payload")].toString().toLatin1()));
    file.close();
    const QImage received = ImageTools::decodeWithDjpeg(path);
    ASSERT_EQ(received.size(), QSize(160, 120));
    // A PSNR of at least 30 against red, not blue, shows the picture was the one taken when the
    // dialog opened. A threshold is used because JPEG loses detail.
    EXPECT_GE(ImageTools::psnr(filled(Qt::red), received), 30.0);
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
