#pragma once

#include "capture/capture_kind.h"
#include "output/save_picture.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <variant>

namespace glanzer {

// What the program was asked to do on its command line.
namespace CommandLine {

// The exit codes of every command.
enum ExitCode : int { Done = 0, Failed = 1, BadArguments = 2, Cancelled = 3 };

// The longest --delay taken, in milliseconds (an hour).
inline constexpr int maxDelayMs = 3'600'000;

// The window, raised if it already runs; with `capture`, it then captures as the key
// combination does.
struct StartWindow {
    bool capture = false;
    // A picture file to open in the viewer, as the user named it; empty for none.
    QString picture;
};

// Where a one-off capture's file goes: a path, or standard output (always PNG).
struct Output {
    QString path; // empty for standard output
    SaveFormat format = SaveFormat::Png;
    bool toStandardOutput() const { return path.isEmpty(); }
};

// One capture with no main window.
struct OneCapture {
    CaptureKind kind = CaptureKind::Screen;
    int delayMs = 0;
    std::optional<Output> output;
    bool clipboard = false;
    // A screen capture takes only the monitor under the pointer.
    bool monitorOnly = false;
    // Neither a file nor the clipboard: the picture opens in the running window's viewer.
    bool toViewer() const { return !output && !clipboard; }
};

struct ShowHelp {};
struct ShowVersion {};
// One line saying what is wrong.
struct Refused {
    QString reason;
};

using Command = std::variant<StartWindow, OneCapture, ShowHelp, ShowVersion, Refused>;

// `arguments` as main() has them, the program's own name first.
Command parse(const QStringList& arguments);

// The usage text --help prints, also shown after a refused command line.
QString usage();

// The line that says why standard output could not be written.
QString standardOutputFailure(const QString& reason);
// The same, for the system's error number `error`.
QString standardOutputFailure(int error);

} // namespace CommandLine

} // namespace glanzer
