#include "app/entry_point.h"

#include "app/command_line.h"
#include "app/lean_capture.h"
#include "platform/background_child.h"
#include "platform/standard_streams.h"
#include "version.h"

#include <QByteArray>

#include <dlfcn.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

namespace glanzer {

namespace EntryPoint {

namespace {

// Prints `text` on standard output; a failure is the command's, told on standard error.
int printOut(const QByteArray& text) {
    // A reader that went away is a failure to report, not a signal to die of.
    std::signal(SIGPIPE, SIG_IGN);
    if (const int error = StandardStreams::writeToOutput(text.constData(), std::size_t(text.size()))) {
        std::fprintf(stderr, "glanzer: %s\n", qPrintable(CommandLine::standardOutputFailure(error)));
        return CommandLine::Failed;
    }
    return CommandLine::Done;
}

// The window's part of the program, loaded only when a window or Qt's widgets are needed: a
// one-off capture does without them, and loading them costs more than the capture itself. Beside
// the program in the build tree, in the library folder once installed.
int runWindowModule(int argc, char** argv) {
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    self.resize(length > 0 ? std::size_t(length) : 0);
    const std::string folder = self.substr(0, self.rfind('/') + 1);
    std::string reason;
    for (const std::string& path :
         {folder + "glanzer-window.so", folder + GLANZER_MODULE_FROM_BIN "/glanzer-window.so"}) {
        if (void* module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            using Run = int (*)(int, char**);
            if (auto run = reinterpret_cast<Run>(::dlsym(module, "glanzer_run_window")))
                return run(argc, argv);
        }
        if (const char* error = ::dlerror(); reason.empty() && error != nullptr)
            reason = error;
    }
    std::fprintf(stderr, "glanzer: the window's part of the program cannot be loaded: %s\n", reason.c_str());
    return CommandLine::Failed;
}

} // namespace

QStringList arguments(int argc, char** argv) {
    QStringList list;
    for (int i = 0; i < argc; ++i)
        list << QString::fromLocal8Bit(argv[i]);
    return list;
}

int run(int argc, char** argv) {
    const CommandLine::Command command = CommandLine::parse(arguments(argc, argv));
    if (std::holds_alternative<CommandLine::ShowHelp>(command))
        return printOut(CommandLine::usage().toLocal8Bit());
    if (std::holds_alternative<CommandLine::ShowVersion>(command))
        return printOut(QStringLiteral("glanzer %1.%2.%3\n")
                            .arg(Version::major)
                            .arg(Version::minor)
                            .arg(Version::revision)
                            .toLocal8Bit());
    if (const auto* refused = std::get_if<CommandLine::Refused>(&command)) {
        std::fprintf(stderr, "glanzer: %s\n\n%s", qPrintable(refused->reason),
                     qPrintable(CommandLine::usage()));
        return CommandLine::BadArguments;
    }
    const auto* oneCapture = std::get_if<CommandLine::OneCapture>(&command);
    // Serving the clipboard goes on after the caller has its answer; this must split off
    // before Qt starts any thread.
    if (oneCapture && oneCapture->clipboard)
        if (const std::optional<int> exitCode = BackgroundChild::start())
            return *exitCode;
    if (oneCapture && LeanCapture::applies(*oneCapture, LeanCapture::environment()))
        return LeanCapture::run(*oneCapture);
    return runWindowModule(argc, argv);
}

} // namespace EntryPoint

} // namespace glanzer
