// The real program's windows on the X server, driven by real clicks and key strokes, sending
// to Debian's aiosmtpd.
#include "app/form1.h"
#include "app/settings.h"
#include "mail/form5.h"
#include "viewer/picture_box.h"

#include "tests/unit/mail/smtp_peers.h"

#include <QAction>
#include <QFile>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

// Runs xdotool while the program keeps handling its events.
void xdotool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), args);
    ASSERT_TRUE(spinUntil([&] { return process.state() == QProcess::NotRunning; }, 30000));
    ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
}

void clickOn(QWidget* widget) {
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    QTest::qWait(100);
}

// xdotool types a character missing from the keymap by remapping a spare key for a moment,
// and Qt may read that key press with the map already restored and drop the character. A
// French layout holds every character typed here; the server's own layout comes back after.
struct FrenchKeyboard {
    FrenchKeyboard() {
        QProcess query;
        query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
        query.waitForFinished(10000);
        for (const QByteArray& line : query.readAllStandardOutput().split('\n'))
            if (line.startsWith("layout:"))
                layout = QString::fromLatin1(line.mid(7).trimmed());
        run({QStringLiteral("fr")});
    }
    ~FrenchKeyboard() { run({layout.isEmpty() ? QStringLiteral("us") : layout}); }
    static void run(const QStringList& args) {
        QProcess::execute(QStringLiteral("setxkbmap"), args);
        QTest::qWait(300); // Qt reloads its keymap on the server's notification
    }
    QString layout;
};

// Clicks into a field, types, and waits until the field shows the text.
void typeInto(QLineEdit* field, const QString& text) {
    clickOn(field);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, 5000)) << field->objectName().toStdString();
    xdotool({"type", "--delay", "30", text});
    ASSERT_TRUE(spinUntil([&] { return field->text() == text; }, 5000)) << field->text().toStdString();
}

TEST(SendDialog, TypedInTheRealDialogAndReceivedByAiosmtpd) {
    QFile::remove(RegistryAccess::defaultFilePath());
    SmtpSink sink;
    {
        RegistryAccess reg;
        reg.setKeyPath(Settings::keyPath(QStringLiteral("Glanzer")));
        reg.WriteValue(QStringLiteral("MailSMTP"), QStringLiteral("127.0.0.1"));
        reg.WriteValue(QStringLiteral("MailEnvoiDe"), QStringLiteral("moi@example.org"));
    }
    Form1 form;
    form.Form_Load();
    form.smtpPort = sink.port();
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(qRgb(30, 120, 200));
    form.Picture1->setPicture(picture);
    form.presencecapture = QStringLiteral("1");
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

    const FrenchKeyboard keyboard;
    clickOn(form.TB1->widgetForAction(form.button(7)));
    ASSERT_TRUE(spinUntil([&] { return !form.Form5.isNull() && form.Form5->isVisible(); }, 10000));
    auto* dialog = qobject_cast<Form5*>(form.Form5.data());
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));

    typeInto(dialog->Text1, QStringLiteral("ecran"));
    typeInto(dialog->txtDestinataire, QStringLiteral("ami@example.net"));
    typeInto(dialog->txtObjet, QStringLiteral("Voilà l'écran"));
    clickOn(dialog->txtBody);
    ASSERT_TRUE(spinUntil([&] { return dialog->txtBody->hasFocus(); }, 5000));
    xdotool({"type", "--delay", "50", QStringLiteral("Bonjour,")});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "50", QStringLiteral(".un point")});
    ASSERT_TRUE(spinUntil([&] { return dialog->txtBody->toPlainText().endsWith(u".un point"); }, 5000))
        << (dialog->Text1->text() + u'|' + dialog->txtDestinataire->text() + u'|' + dialog->txtObjet->text() +
            u'|' + dialog->txtBody->toPlainText())
               .toStdString();

    clickOn(dialog->Command1);
    ASSERT_TRUE(spinUntil([&] { return form.Form5.isNull(); }, 30000));

    const QJsonObject m = sink.message(1);
    EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("moi@example.org"));
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"ami@example.net"}));
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Voilà l'écran"));
    const QJsonArray parts = m["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject()["payload"].toString().toLatin1()),
              QByteArray("Bonjour,\r\n.un point\r\n\r\n"));
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), QStringLiteral("ecran.bmp"));
    const QImage received = QImage::fromData(
        QByteArray::fromBase64(parts[1].toObject()["payload"].toString().toLatin1()), "JPEG");
    EXPECT_EQ(received.size(), picture.size());
    QFile::remove(RegistryAccess::defaultFilePath());
}

} // namespace
