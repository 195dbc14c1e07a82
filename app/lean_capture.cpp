#include "app/lean_capture.h"

#include "io/atomic_file.h"
#include "output/png_writer.h"
#include "output/save_format.h"
#include "platform/backend_factories.h"
#include "platform/display.h"
#include "platform/screen_grabber.h"
#include "platform/standard_streams.h"

#include <QDir>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

namespace glanzer {

namespace LeanCapture {

namespace {

// The reason standard output could not take the whole picture; empty when it did.
QString writeToStandardOutput(const QImage& picture) {
    int error = 0;
    const QString encoded = PngWriter::encode(picture, [&error](const void* data, std::size_t size) {
        error = StandardStreams::writeToOutput(data, size);
        return error == 0 ? QString() : QStringLiteral("not written");
    });
    if (error != 0)
        return CommandLine::standardOutputFailure(error);
    return encoded.isEmpty() ? QString() : CommandLine::standardOutputFailure(encoded);
}

} // namespace

Environment environment() {
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("GLANZER_BACKENDS")};
}

bool applies(const CommandLine::OneCapture& command, const Environment& environment) {
    // The region needs its overlay, and the monitor in use is known from Qt's screens.
    if (command.kind == CaptureKind::Region || !command.output || command.clipboard || command.monitorOnly)
        return false;
    if (!environment.backends.isEmpty() && environment.backends != "x11")
        return false;
    // Where Qt would be told to run on X11, or would choose it itself.
    return environment.platform == "xcb" ||
           (environment.platform.isEmpty() && environment.waylandDisplay.isEmpty());
}

void tellFailure(const QString& what) {
    std::fprintf(stderr, "glanzer: %s\n", qPrintable(what));
}

QString cannotWrite(const QString& file, const QString& reason) {
    return QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(file), reason);
}

QString refusedOutput(const CommandLine::Output& output) {
    if (output.toStandardOutput())
        return StandardStreams::outputWasClosed() ? CommandLine::standardOutputFailure(EBADF) : QString();
    AtomicFile probe(output.path, AtomicFile::SpecialFiles::WriteInto);
    return probe.check() ? QString() : cannotWrite(output.path, probe.errorString());
}

QString write(const QImage& picture, const CommandLine::Output& output) {
    if (output.toStandardOutput())
        return writeToStandardOutput(picture);
    if (const std::optional<SaveFailure> failed = writePicture(picture, output.path, output.format))
        return cannotWrite(failed->file, failed->reason);
    return {};
}

int run(const CommandLine::OneCapture& command) {
    if (const QString unreachable = DisplayAccess::openOwnConnection(); !unreachable.isEmpty()) {
        std::fprintf(stderr, "glanzer: %s; start it inside an X session.\n", qPrintable(unreachable));
        return CommandLine::Failed;
    }
    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabberForOneGrab();
    if (!grabber) {
        std::fputs("glanzer: the X display has no screen.\n", stderr);
        return CommandLine::Failed;
    }
    // A reader of standard output that goes away is a failure to report, not a signal to die of.
    std::signal(SIGPIPE, SIG_IGN);
    // Before the capture: the delay should not be waited out for a file that cannot be.
    if (const QString refused = refusedOutput(*command.output); !refused.isEmpty()) {
        tellFailure(refused);
        return CommandLine::Failed;
    }
    // Nothing else happens meanwhile: no window, no event to answer.
    std::this_thread::sleep_for(std::chrono::milliseconds(command.delayMs));
    const bool window = command.kind == CaptureKind::ActiveWindow;
    const QImage picture = window ? grabber->grabActiveWindow() : grabber->grabScreen();
    if (picture.isNull()) {
        tellFailure(window ? QStringLiteral("there is no active window")
                           : QStringLiteral("the screen could not be read"));
        return CommandLine::Failed;
    }
    if (const QString failed = write(picture, *command.output); !failed.isEmpty()) {
        tellFailure(failed);
        return CommandLine::Failed;
    }
    return CommandLine::Done;
}

} // namespace LeanCapture

} // namespace glanzer
