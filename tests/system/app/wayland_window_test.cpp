// The main window on a Wayland desktop, which binds the capture's shortcut itself: the options
// dialog keeps the key lists as stored and shows how to bind the command; the File menu names no
// combination the program would not hear.
#include "app/backends.h"
#include "app/desktop_shortcut_hint.h"
#include "app/main_window.h"
#include "app/options_dialog.h"

#include <QAction>
#include <QComboBox>
#include <QGuiApplication>
#include <QTest>

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

TEST(WaylandWindow, OptionsKeepTheKeysToTheDesktop) {
    ASSERT_TRUE(QGuiApplication::platformName().startsWith(QStringLiteral("wayland")))
        << QGuiApplication::platformName().toStdString();
    MainWindow window(createBackends());
    window.load();
    window.show();
    window.openOptions();
    auto* dialog = window.findChild<OptionsDialog*>();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 10'000));

    for (const char* name : {"keyModifier1List", "keyModifier2List", "keyLetterList"}) {
        auto* list = dialog->findChild<QComboBox*>(QLatin1String(name));
        ASSERT_NE(list, nullptr) << name;
        EXPECT_FALSE(list->isEnabled()) << name;
        EXPECT_GE(list->currentIndex(), 0) << name << ": the stored combination is shown";
    }
    auto* hint = dialog->findChild<DesktopShortcutHint*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    auto* extent = dialog->findChild<QComboBox*>(QStringLiteral("screenExtentList"));
    ASSERT_NE(extent, nullptr);
    EXPECT_TRUE(extent->isEnabled());

    auto* capture = window.findChild<QAction*>(QStringLiteral("startCaptureAction"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->text(), QStringLiteral("&Commencer la capture"));
    dialog->close();
}

} // namespace
