#include "app/entry_point.h"

#include "app/backends.h"
#include "app/main_window.h"
#include "platform/display.h"

#include <QApplication>

#include <cstdio>

namespace EntryPoint {

int run(int argc, char** argv) {
    // Qt aborts (and dumps core) when it cannot reach the display; say it plainly instead.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform.startsWith("xcb")) {
        const QString reason = DisplayAccess::unreachableReason();
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "glanzer: %s; start it inside an X session.\n", qPrintable(reason));
            return 1;
        }
    }
    if (platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glanzer"));
    QApplication::setQuitOnLastWindowClosed(true);
    if (QGuiApplication::platformName() == u"xcb" && QGuiApplication::primaryScreen() == nullptr) {
        std::fputs("glanzer: the X display has no screen.\n", stderr);
        return 1;
    }

    MainWindow window(createBackends());
    window.load();
    window.show();
    return QApplication::exec();
}

} // namespace EntryPoint
