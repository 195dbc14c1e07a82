#pragma once

#include <QStringList>

namespace glanzer {

// The program's entry: reads the command line, checks for a display, then runs one capture or
// shows the main window (or asks the one already running).
namespace EntryPoint {

// Runs the program; returns its exit code (CommandLine::ExitCode; 1 when there is no X display).
// What needs no window is done here; the rest is handed to the window's module (runWindow).
int run(int argc, char** argv);

// The window's part: a capture that needs Qt's widgets or a display connection of Qt's, or the
// main window. Built into the window's module, which the program loads for it.
int runWindow(int argc, char** argv);

// The command line's words as Qt strings, argv[0] included.
QStringList arguments(int argc, char** argv);

} // namespace EntryPoint

} // namespace glanzer
