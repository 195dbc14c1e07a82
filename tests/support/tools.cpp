/*
 * runTool starts a program and waits for it through spinUntil, so this process keeps handling its
 * events meanwhile. xdotool builds on runTool and reports a failed run as a test failure.
 */
#include "tests/support/tools.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

namespace TestTools {

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        // What is awaited may come from another process, with no event here to tell.
        QThread::msleep(5);
    }
    return true;
}

ToolResult runTool(const QString& program, const QStringList& arguments, int timeoutMs) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    bool failedToStart = false;
    // Other errors may also arrive here; only FailedToStart ends the wait early, and the flag
    // never resets once set.
    QObject::connect(&process, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        failedToStart = failedToStart || error == QProcess::FailedToStart;
    });
    process.start(program, arguments);
    ToolResult result;
    // On timeout the program is killed and awaited before the QProcess goes out of scope; finished
    // stays false.
    if (!spinUntil([&] { return failedToStart || process.state() == QProcess::NotRunning; }, timeoutMs)) {
        process.kill();
        process.waitForFinished();
        result.err = program.toUtf8() + " did not end in time";
        return result;
    }
    if (failedToStart) {
        result.err = program.toUtf8() + " could not be started: " + process.errorString().toUtf8();
        return result;
    }
    result.out = process.readAllStandardOutput();
    result.err = process.readAllStandardError();
    result.finished = process.exitStatus() == QProcess::NormalExit;
    // A crashed program reports -1 rather than whatever exit code QProcess holds.
    result.exitCode = result.finished ? process.exitCode() : -1;
    return result;
}

QString xdotool(const QStringList& arguments) {
    const ToolResult result = runTool(QStringLiteral("xdotool"), arguments);
    // Only a "search" that exits with 1 is excused; any other nonzero status still fails.
    const bool foundNothing = arguments.value(0) == QLatin1String("search") && result.exitCode == 1;
    if (!result.finished || (result.exitCode != 0 && !foundNothing))
        ADD_FAILURE() << "xdotool " << arguments.join(u' ').toStdString() << " failed (" << result.exitCode
                      << "): " << result.err.toStdString();
    return QString::fromUtf8(result.out).trimmed();
}

} // namespace TestTools
