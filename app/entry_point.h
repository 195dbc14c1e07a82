#pragma once

namespace glanzer {

// The program's entry: reads the command line, checks for a display, then runs one capture or
// shows the main window (or asks the one already running).
namespace EntryPoint {

// Runs the program; returns its exit code (CommandLine::ExitCode; 1 when there is no X display).
int run(int argc, char** argv);

} // namespace EntryPoint

} // namespace glanzer
