#include "app/entry_point.h"

#include "app/backends.h"
#include "app/command_line.h"
#include "app/instance_bus.h"
#include "app/main_window.h"
#include "app/one_capture.h"
#include "platform/display.h"

#include <QApplication>
#include <QFileInfo>
#include <QScreen>

#include <csignal>
#include <cstdio>
#include <memory>

namespace glanzer {

namespace EntryPoint {

namespace {

// What the window does once it runs, here or in the instance already running.
struct WindowRequest {
    bool capture = false;
    std::optional<QImage> picture;
    // A picture file to open, its path absolute.
    QString pictureFile = {};
};

bool askRunningInstance(const WindowRequest& request) {
    if (request.picture)
        return InstanceBus::askToShow(*request.picture);
    if (!request.pictureFile.isEmpty())
        return InstanceBus::askToOpen(request.pictureFile);
    return request.capture ? InstanceBus::askToCapture() : InstanceBus::askToRaise();
}

// The window and the bus it answers on, for as long as the application runs.
struct RunningWindow {
    InstanceBus bus;
    std::unique_ptr<MainWindow> window;
};

// Shows the window; null when the instance already running took the request.
std::unique_ptr<RunningWindow> startWindow(const WindowRequest& request) {
    auto running = std::make_unique<RunningWindow>();
    // An instance that does not answer is left alone: this one then runs on its own.
    if (running->bus.claim() == InstanceBus::Claim::TakenByOther && askRunningInstance(request))
        return nullptr;

    running->window = std::make_unique<MainWindow>(createBackends());
    MainWindow* window = running->window.get();
    window->load();
    QObject::connect(&running->bus, &InstanceBus::raiseRequested, window, &MainWindow::raiseWindow);
    QObject::connect(&running->bus, &InstanceBus::captureRequested, window, &MainWindow::startCapture);
    QObject::connect(&running->bus, &InstanceBus::showRequested, window, &MainWindow::showPicture);
    QObject::connect(&running->bus, &InstanceBus::openRequested, window, &MainWindow::openPicture);
    running->bus.setWindowOutput(
        [window] { return window->screen() != nullptr ? window->screen()->name() : QString(); });
    window->show();
    if (request.picture)
        window->showPicture(*request.picture);
    else if (!request.pictureFile.isEmpty())
        window->openPicture(request.pictureFile);
    else if (request.capture)
        window->startCapture();
    return running;
}

// What runs in the application's one event loop: the window, or a capture from the command
// line whose picture, when meant for the viewer, then opens the window in that same loop.
struct Running {
    std::unique_ptr<OneCaptureRun> oneCapture;
    std::unique_ptr<RunningWindow> window;
};

void startOneCapture(Running& running, const CommandLine::OneCapture& command) {
    running.oneCapture = std::make_unique<OneCaptureRun>(command);
    QObject::connect(running.oneCapture.get(), &OneCaptureRun::finished, running.oneCapture.get(),
                     [&running](const OneCaptureRun::Result& result) {
                         if (!result.forViewer) {
                             QApplication::exit(result.exitCode);
                             return;
                         }
                         QApplication::setQuitOnLastWindowClosed(true);
                         running.window = startWindow({false, result.forViewer});
                         if (!running.window)
                             QApplication::exit(CommandLine::Done);
                     });
    // From inside the loop, so that an early end has a loop to end.
    QMetaObject::invokeMethod(running.oneCapture.get(), &OneCaptureRun::start, Qt::QueuedConnection);
}

} // namespace

int runWindow(int argc, char** argv) {
    const CommandLine::Command command = CommandLine::parse(arguments(argc, argv));
    const auto* oneCapture = std::get_if<CommandLine::OneCapture>(&command);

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

    Running running;
    if (oneCapture) {
        // The region overlay is the only window: its closing ends nothing.
        QApplication::setQuitOnLastWindowClosed(false);
        // A reader of standard output that goes away is a failure to report, not a signal to die of.
        std::signal(SIGPIPE, SIG_IGN);
        startOneCapture(running, *oneCapture);
    } else {
        QApplication::setQuitOnLastWindowClosed(true);
        const auto& start = std::get<CommandLine::StartWindow>(command);
        const QString file =
            start.picture.isEmpty() ? QString() : QFileInfo(start.picture).absoluteFilePath();
        running.window = startWindow({start.capture, std::nullopt, file});
        if (!running.window)
            return CommandLine::Done;
    }
    return QApplication::exec();
}

} // namespace EntryPoint

} // namespace glanzer
