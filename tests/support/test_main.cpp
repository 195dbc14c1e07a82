// The main of every C++ test: a private settings folder, the right Qt platform for the
// test's kind, and a QApplication for the tests that need one.
#include "tests/support/test_env.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    // Never read or write the developer's own settings.
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
    qputenv("XDG_RUNTIME_DIR", (home.path() + QStringLiteral("/runtime")).toUtf8());
    QDir(home.path()).mkpath(QStringLiteral("runtime"));
    QFile::setPermissions(home.path() + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    const QString kind = TestEnv::kind();
    std::unique_ptr<QCoreApplication> app;
    if (kind == u"system") {
        const QString display = TestEnv::xDisplay();
        if (display.isEmpty()) {
            std::fputs("no X server: the x_server_start fixture did not run\n", stderr);
            return 1;
        }
        qputenv("DISPLAY", display.toUtf8());
        qputenv("QT_QPA_PLATFORM", "xcb");
        app = std::make_unique<QApplication>(argc, argv);
    } else if (kind == u"wayland") {
        // The tests' Wayland desktop, as its fixture's environment names it.
        if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            std::fputs("no Wayland desktop: the wayland fixture did not start\n", stderr);
            return 1;
        }
        qputenv("QT_QPA_PLATFORM", "wayland");
        app = std::make_unique<QApplication>(argc, argv);
    } else if (kind == u"widgets") {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    return RUN_ALL_TESTS();
}
