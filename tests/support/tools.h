#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// Waiting for a condition and driving outside programs, the same way in every test. While
// either waits, this process keeps handling its events: a window under test answers the
// clicks and keys being sent to it, and a clipboard it owns can be read.
namespace TestTools {

// Lets the events run until `done` holds or `timeoutMs` has passed; false when the time ran out.
bool spinUntil(const std::function<bool()>& done, int timeoutMs);

struct ToolResult {
    bool finished = false; // false: it did not start, or did not end in time and was killed
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs `program` to its end, within `timeoutMs`.
ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs = 30000);

// Runs xdotool and gives what it printed, trimmed. The X server has done all it asked when this
// returns. A run that does not end, or that fails, is a test failure with xdotool's own words,
// except a search that finds nothing (xdotool's exit status 1), which gives an empty text.
QString xdotool(const QStringList& arguments);

} // namespace TestTools
