#pragma once

#include "app/command_line.h"

#include <QByteArray>
#include <QImage>
#include <QString>

namespace glanzer {

// A capture from the command line that needs no window: the screen or the active window read
// straight from the X display and written to a file or standard output, with no Qt GUI, no
// fonts and no session bus, only what grabbing, encoding and writing need.
namespace LeanCapture {

// What decides the path, from the process's environment.
struct Environment {
    QByteArray platform;       // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray backends;       // GLANZER_BACKENDS
};

Environment environment();

// Whether `command` takes this path: a screen or window capture meant for a file or standard
// output only, on an X display the X11 backends would read. The region needs its overlay, the
// clipboard and the viewer a running application, and Wayland the desktop's portal on the
// session bus.
bool applies(const CommandLine::OneCapture& command, const Environment& environment);

// Runs `command` from start to end; returns its exit code. Failures are told on standard error
// as the windowed run tells them.
int run(const CommandLine::OneCapture& command);

// Shared with the run that has an application: what a one-off capture prints and writes.

// Prints "glanzer: `what`" on standard error.
void tellFailure(const QString& what);
// The line that says `file` could not be written, and why.
QString cannotWrite(const QString& file, const QString& reason);
// Why `output` cannot take a picture, checked before the capture; empty when it can.
QString refusedOutput(const CommandLine::Output& output);
// Writes `picture` where `output` says; empty when written, else the line that says why not.
QString write(const QImage& picture, const CommandLine::Output& output);

} // namespace LeanCapture

} // namespace glanzer
