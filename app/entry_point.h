#pragma once

// The program's entry: checks for a display, then creates and shows the main window.
namespace EntryPoint {

// Runs the program; returns its exit code (1 when there is no X display).
int run(int argc, char** argv);

} // namespace EntryPoint
