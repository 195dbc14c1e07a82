#include "app/form1.h"
#include "viewer/picture_box.h"

#include "tests/widgets/capture/scanner_test_support.h"

#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

using namespace ScannerTest;

// A scanner capture as the toolbar starts it: the command, then the delay's ticks until the
// delay timer stops. A picture stored sets the flag; an acquisition that fails clears the
// viewer and the flag; a scanner that cannot be opened leaves the flag as it was.
TEST(Form1Scanner, TheCaptureTickStoresThePageOrLeavesTheViewerEmpty) {
    ASSERT_TRUE(pinTestBackend());
    struct Case {
        const char* name;
        QString fixture;
        bool scan;
        const char* message;
        const char* flag;
    };
    const Case cases[] = {
        {"page scanned", QStringLiteral("test"), true, nullptr, "1"},
        {"settings cancelled", QStringLiteral("test"), false, "Acquisition annulée", "0"},
        {"no scanner", QStringLiteral("none"), false, "Impossible d'ouvrir la source de donnée", "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(SettingsStore::defaultFilePath());
        configureSane({}, c.fixture);
        Form1 form;
        form.Form_Load();
        form.Option4->setChecked(true);
        form.presencecapture = QStringLiteral("1");
        form.Picture1->setPicture(QImage(10, 10, QImage::Format_RGB32));
        User user;
        user.click(QStringLiteral("scannerSettings"),
                   c.scan ? QStringLiteral("Numériser") : QStringLiteral("Annuler"));
        form.show();
        form.capture();
        EXPECT_TRUE(QTest::qWaitFor([&form] { return !form.Timer1->isActive(); }, 20000));
        EXPECT_EQ(user.messages(), c.message ? QStringList({QString::fromUtf8(c.message)}) : QStringList());
        EXPECT_EQ(form.presencecapture, QLatin1String(c.flag));
        EXPECT_TRUE(form.isVisible());
        const QImage shown = form.Picture1->picture().convertToFormat(QImage::Format_RGB32);
        if (c.scan) {
            EXPECT_EQ(firstDifference(shown, scanimagePage()), QString());
        } else {
            EXPECT_TRUE(shown.isNull());
        }
    }
    QFile::remove(SettingsStore::defaultFilePath());
}

} // namespace
