// The options dialog on a desktop that binds the key combination itself: the hint with the
// command to bind and its copy button, placed without covering the rest of the dialog.
#include "app/desktop_shortcut_hint.h"
#include "app/main_window.h"
#include "app/options_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

OptionsDialog* openedOptions(MainWindow& window) {
    window.openOptions();
    return window.findChild<OptionsDialog*>();
}

// No desktop portal can bind the keys here: a session bus that does not exist.
void withoutSessionBus() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
}

TEST(DesktopShortcutHint, ShownWhereTheDesktopBindsTheKeysOnly) {
    withoutSessionBus();
    QFile::remove(SettingsStore::defaultFilePath());
    for (const bool portal : {false, true}) {
        qputenv("GLANZER_BACKENDS", portal ? "portal" : "null");
        MainWindow window(createBackends());
        window.load();
        OptionsDialog* dialog = openedOptions(window);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->findChild<DesktopShortcutHint*>() != nullptr, portal);
        dialog->close();
    }
    qunsetenv("GLANZER_BACKENDS");
}

TEST(DesktopShortcutHint, OffersTheCommandAndCopiesItWithoutCoveringTheDialog) {
    withoutSessionBus();
    QFile::remove(SettingsStore::defaultFilePath());
    qputenv("GLANZER_BACKENDS", "portal");
    MainWindow window(createBackends());
    qunsetenv("GLANZER_BACKENDS");
    window.load();
    OptionsDialog* dialog = openedOptions(window);
    ASSERT_NE(dialog, nullptr);
    auto* hint = dialog->findChild<DesktopShortcutHint*>();
    ASSERT_NE(hint, nullptr);
    auto* command = hint->findChild<QLineEdit*>(QStringLiteral("shortcutCommand"));
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), QStringLiteral("glanzer --capture"));
    EXPECT_TRUE(command->isReadOnly());

    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    QTest::mouseClick(hint->findChild<QPushButton*>(QStringLiteral("copyShortcutCommand")), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("glanzer --capture"));

    // Every part of the dialog stays whole and apart from the others.
    const QList<QWidget*> parts{dialog->findChild<QGroupBox*>(QStringLiteral("keyFrame")), hint,
                                dialog->findChild<QGroupBox*>(QStringLiteral("mailFrame")),
                                dialog->findChild<QPushButton*>(QStringLiteral("okButton"))};
    for (int i = 0; i < parts.size(); ++i) {
        ASSERT_NE(parts[i], nullptr);
        EXPECT_TRUE(dialog->rect().contains(parts[i]->geometry())) << i;
        for (int j = i + 1; j < parts.size(); ++j)
            EXPECT_FALSE(parts[i]->geometry().intersects(parts[j]->geometry())) << i << " " << j;
    }
    EXPECT_GE(hint->height(), hint->sizeHint().height() / 2);
    dialog->close();
}

} // namespace
