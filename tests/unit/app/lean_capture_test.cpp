// Which one-off captures run without Qt's GUI, from the command and the environment.
#include "app/lean_capture.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

// toFile takes precedence over toOutput. An Output with no path stands for standard output, as the
// cases name it. With neither, the command has no output at all, which the cases call the viewer
// of the running window.
CommandLine::OneCapture capture(CaptureKind kind, bool toFile, bool toOutput, bool clipboard) {
    CommandLine::OneCapture command;
    command.kind = kind;
    if (toFile)
        command.output = CommandLine::Output{QStringLiteral("x.png"), SaveFormat::Png};
    else if (toOutput)
        command.output = CommandLine::Output{};
    command.clipboard = clipboard;
    return command;
}

CommandLine::OneCapture monitorOnly(CommandLine::OneCapture command) {
    command.monitorOnly = true;
    return command;
}

TEST(LeanCapture, OnlyFileOrOutputCapturesOfScreenOrWindowOnX11) {
    // Three empty texts are what the cases treat as plain X11. The first text carries a platform
    // list such as xcb or wayland;xcb, the second a Wayland display name, and the third a forced
    // backend.
    const LeanCapture::Environment x11{"", "", ""};
    struct Case {
        const char* what;
        CommandLine::OneCapture command;
        LeanCapture::Environment environment;
        bool lean;
    };
    // An explicit xcb wins over a Wayland display, while a platform list that starts with wayland
    // is not lean even when xcb follows it. A region, the clipboard, the viewer and monitorOnly
    // each keep the GUI.
    const Case cases[] = {
        {"screen to a file", capture(CaptureKind::Screen, true, false, false), x11, true},
        {"screen to standard output", capture(CaptureKind::Screen, false, true, false), x11, true},
        {"window to a file", capture(CaptureKind::ActiveWindow, true, false, false), x11, true},
        {"region: its overlay is a window", capture(CaptureKind::Region, true, false, false), x11, false},
        {"the clipboard is served by a running application", capture(CaptureKind::Screen, true, false, true),
         x11, false},
        {"the viewer of the running window", capture(CaptureKind::Screen, false, false, false), x11, false},
        {"xcb asked for", capture(CaptureKind::Screen, true, false, false), {"xcb", "wayland-0", ""}, true},
        {"X11 backends forced", capture(CaptureKind::Screen, true, false, false), {"", "", "x11"}, true},
        {"Wayland: the portal",
         capture(CaptureKind::Screen, true, false, false),
         {"", "wayland-0", ""},
         false},
        {"Wayland asked for", capture(CaptureKind::Screen, true, false, false), {"wayland", "", ""}, false},
        {"Wayland, else X11",
         capture(CaptureKind::Screen, true, false, false),
         {"wayland;xcb", "", ""},
         false},
        {"offscreen", capture(CaptureKind::Screen, true, false, false), {"offscreen", "", ""}, false},
        {"Null backends forced", capture(CaptureKind::Screen, true, false, false), {"", "", "null"}, false},
        {"the monitor in use is known from Qt's screens",
         monitorOnly(capture(CaptureKind::Screen, true, false, false)), x11, false},
        {"portal forced", capture(CaptureKind::ActiveWindow, true, false, false), {"", "", "portal"}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LeanCapture::applies(c.command, c.environment), c.lean) << c.what;
}

} // namespace
