#include "app/entry_point.h"

#include "app/backends.h"
#include "app/command_line.h"
#include "app/instance_bus.h"
#include "app/main_window.h"
#include "app/one_capture.h"
#include "platform/background_child.h"
#include "platform/display.h"
#include "version.h"

#include <QApplication>

#include <csignal>
#include <cstdio>

namespace EntryPoint {

namespace {

// What the window does once it runs, here or in the instance already running.
struct WindowRequest {
    bool capture = false;
    std::optional<QImage> picture;
};

bool askRunningInstance(const WindowRequest& request) {
    if (request.picture)
        return InstanceBus::askToShow(*request.picture);
    return request.capture ? InstanceBus::askToCapture() : InstanceBus::askToRaise();
}

int runWindow(const WindowRequest& request) {
    InstanceBus bus;
    // An instance that does not answer is left alone: this one then runs on its own.
    if (bus.claim() == InstanceBus::Claim::TakenByOther && askRunningInstance(request))
        return CommandLine::Done;

    MainWindow window(createBackends());
    window.load();
    QObject::connect(&bus, &InstanceBus::raiseRequested, &window, &MainWindow::raiseWindow);
    QObject::connect(&bus, &InstanceBus::captureRequested, &window, &MainWindow::startCapture);
    QObject::connect(&bus, &InstanceBus::showRequested, &window, &MainWindow::showPicture);
    window.show();
    if (request.picture)
        window.showPicture(*request.picture);
    else if (request.capture)
        window.startCapture();
    return QApplication::exec();
}

} // namespace

int run(int argc, char** argv) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine::Command command = CommandLine::parse(arguments);
    if (std::holds_alternative<CommandLine::ShowHelp>(command)) {
        std::fputs(qPrintable(CommandLine::usage()), stdout);
        return CommandLine::Done;
    }
    if (std::holds_alternative<CommandLine::ShowVersion>(command)) {
        std::printf("glanzer %d.%d.%d\n", Version::major, Version::minor, Version::revision);
        return CommandLine::Done;
    }
    if (const auto* refused = std::get_if<CommandLine::Refused>(&command)) {
        std::fprintf(stderr, "glanzer: %s\n\n%s", qPrintable(refused->reason),
                     qPrintable(CommandLine::usage()));
        return CommandLine::BadArguments;
    }
    const auto* oneCapture = std::get_if<CommandLine::OneCapture>(&command);
    // Serving the clipboard goes on after the caller has its answer; this must split off
    // before Qt starts any thread.
    if (oneCapture && oneCapture->clipboard)
        if (const std::optional<int> exitCode = BackgroundChild::start())
            return *exitCode;

    // A Wayland desktop runs the program natively unless told otherwise: under XWayland it would
    // see only the other XWayland programs.
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() && !qgetenv("WAYLAND_DISPLAY").isEmpty()) {
        // Without Qt's Wayland plugin, XWayland is better than nothing.
        platform = qgetenv("DISPLAY").isEmpty() ? "wayland" : "wayland;xcb";
        qputenv("QT_QPA_PLATFORM", platform);
    }
    // Qt aborts (and dumps core) when it cannot reach the display; say it plainly instead.
    if (platform.isEmpty() || platform.startsWith("xcb")) {
        const QString reason = DisplayAccess::unreachableReason();
        if (!reason.isEmpty()) {
            std::fprintf(stderr, "glanzer: %s; start it inside an X session.\n", qPrintable(reason));
            return CommandLine::Failed;
        }
    }
    if (platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Glanzer"));
    if (QGuiApplication::platformName() == u"xcb" && QGuiApplication::primaryScreen() == nullptr) {
        std::fputs("glanzer: the X display has no screen.\n", stderr);
        return CommandLine::Failed;
    }

    if (oneCapture) {
        // The region overlay is the only window: its closing ends nothing.
        QApplication::setQuitOnLastWindowClosed(false);
        // A reader of standard output that goes away is a failure to report, not a signal to die of.
        std::signal(SIGPIPE, SIG_IGN);
        OneCaptureRun::Result result = OneCaptureRun::run(*oneCapture);
        if (!result.forViewer)
            return result.exitCode;
        QApplication::setQuitOnLastWindowClosed(true);
        return runWindow({false, std::move(result.forViewer)});
    }
    QApplication::setQuitOnLastWindowClosed(true);
    return runWindow({std::get<CommandLine::StartWindow>(command).capture, std::nullopt});
}

} // namespace EntryPoint
