// The send dialog on the X server, driven by real clicks and key strokes, sending to Debian's
// aiosmtpd.
#include "lang/language_texts.h"
#include "mail/mail_dialog.h"

#include "tests/support/tools.h"
#include "tests/unit/mail/smtp_peers.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

using TestTools::spinUntil;
using TestTools::xdotool;

// Counts the mouse presses a widget receives.
class PressCounter : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        return false;
    }
};

// Clicks on the widget and waits until it has received the press. The X server's events
// arrive in order, so whatever the server sent before the click has been handled too.
void clickOn(QWidget* widget) {
    PressCounter counter;
    QPointer<QWidget> target = widget;
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget))
        target = text->viewport();
    target->installEventFilter(&counter);
    const QPoint p = widget->mapToGlobal(widget->rect().center());
    xdotool({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    EXPECT_TRUE(spinUntil([&] { return counter.presses > 0 || target.isNull(); }, 5000));
    // A click on "Envoyer" may have sent the mail and closed the dialog by now.
    if (target)
        target->removeEventFilter(&counter);
}

// xdotool types a character missing from the keymap by remapping a spare key for a moment,
// and Qt may read that key press with the map already restored and drop the character. A
// French layout holds every character typed here; the server's own layout comes back after.
// Qt has read the new map once it has received a click made after the change.
struct FrenchKeyboard {
    FrenchKeyboard() {
        QProcess query;
        query.start(QStringLiteral("setxkbmap"), {QStringLiteral("-query")});
        query.waitForFinished(10000);
        for (const QByteArray& line : query.readAllStandardOutput().split('\n'))
            if (line.startsWith("layout:"))
                layout = QString::fromLatin1(line.mid(7).trimmed());
        QProcess::execute(QStringLiteral("setxkbmap"), {QStringLiteral("fr")});
    }
    ~FrenchKeyboard() {
        QProcess::execute(QStringLiteral("setxkbmap"), {layout.isEmpty() ? QStringLiteral("us") : layout});
    }
    QString layout;
};

template <typename Widget> Widget* part(const QWidget& dialog, const char* name) {
    return dialog.findChild<Widget*>(QLatin1String(name));
}

// Clicks into a field, types, and waits until the field shows the text.
void typeInto(QLineEdit* field, const QString& text) {
    clickOn(field);
    ASSERT_TRUE(spinUntil([&] { return field->hasFocus(); }, 5000)) << field->objectName().toStdString();
    xdotool({"type", "--delay", "30", text});
    ASSERT_TRUE(spinUntil([&] { return field->text() == text; }, 5000)) << field->text().toStdString();
}

TEST(SendDialog, TypedInTheRealDialogAndReceivedByAiosmtpd) {
    SmtpSink sink;
    MailSettings settings;
    settings.smtpServer = QStringLiteral("127.0.0.1");
    settings.senderAddress = QStringLiteral("moi@example.org");
    settings.port = sink.port();
    QImage picture(320, 200, QImage::Format_RGB32);
    picture.fill(qRgb(30, 120, 200));
    const LanguageTexts texts;
    auto* dialog = new MailDialog(
        settings, [&] { return picture; }, texts);
    QPointer<MailDialog> guard(dialog);
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* captureName = part<QLineEdit>(*dialog, "captureNameField");
    auto* recipients = part<QLineEdit>(*dialog, "recipientsField");
    auto* subject = part<QLineEdit>(*dialog, "subjectField");
    auto* body = part<QPlainTextEdit>(*dialog, "bodyField");
    auto* sendButton = part<QPushButton>(*dialog, "sendButton");
    ASSERT_TRUE(captureName && recipients && subject && body && sendButton);

    const FrenchKeyboard keyboard;
    typeInto(captureName, QStringLiteral("ecran"));
    typeInto(recipients, QStringLiteral("ami@example.net"));
    typeInto(subject, QStringLiteral("Voilà l'écran"));
    clickOn(body);
    ASSERT_TRUE(spinUntil([&] { return body->hasFocus(); }, 5000));
    xdotool({"type", "--delay", "50", QStringLiteral("Bonjour,")});
    xdotool({"key", "Return"});
    xdotool({"type", "--delay", "50", QStringLiteral(".un point")});
    ASSERT_TRUE(spinUntil([&] { return body->toPlainText().endsWith(u".un point"); }, 5000))
        << (captureName->text() + u'|' + recipients->text() + u'|' + subject->text() + u'|' +
            body->toPlainText())
               .toStdString();

    clickOn(sendButton);
    ASSERT_TRUE(spinUntil([&] { return guard.isNull(); }, 30000));

    const QJsonObject m = sink.message(1);
    EXPECT_EQ(m["mail_from"].toString(), QStringLiteral("moi@example.org"));
    EXPECT_EQ(m["rcpt_tos"].toArray(), QJsonArray({"ami@example.net"}));
    EXPECT_EQ(m["subject"].toString(), QStringLiteral("Voilà l'écran"));
    const QJsonArray parts = m["parts"].toArray();
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(parts[0].toObject()["payload"].toString().toLatin1()),
              QByteArray("Bonjour,\r\n.un point\r\n\r\n"));
    EXPECT_EQ(parts[1].toObject()["filename"].toString(), QStringLiteral("ecran.jpg"));
    const QImage received = QImage::fromData(
        QByteArray::fromBase64(parts[1].toObject()["payload"].toString().toLatin1()), "JPEG");
    EXPECT_EQ(received.size(), picture.size());
}

} // namespace
