#pragma once

#include "app/command_line.h"

#include <QImage>

#include <optional>

// A capture asked for on the command line, run through the capture sequence with no main
// window: the file, standard output and the clipboard are served here; a picture for the
// viewer is handed back.
namespace OneCaptureRun {

struct Result {
    int exitCode = CommandLine::Done;
    // Taken, and meant for the viewer of the running window.
    std::optional<QImage> forViewer;
};

// Runs `command` in the application already made. Failures are told on standard error, one
// line naming the file and the reason. With the clipboard and no clipboard manager, returns
// only once another program has taken the clipboard, the caller having had its answer.
Result run(const CommandLine::OneCapture& command);

} // namespace OneCaptureRun
