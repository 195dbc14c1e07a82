// The command line on any argument list: a decision or a refusal, never a crash, and every
// decision within what the program can carry out.
#include "fuzz_support.h"

#include "app/command_line.h"

#include <QStringList>

using namespace glanzer;

namespace {

// Arguments the parser knows, so that mutations combine them with anything else.
const char* const known[] = {"--help", "-h",       "--version", "-v",          "--capture", "--screen",
                             "-s",     "--window", "-w",        "--region",    "-r",        "--delay",
                             "-d",     "--output", "-o",        "--clipboard", "-c",        "-",
                             "--",     "x.png",    "y.JPG",     "z.gif",       "a.bmp",     "b.jpeg",
                             "0",      "3600000",  "3600001",   "-1",          "-so",       "-sco"};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    QStringList arguments{QStringLiteral("glanzer")};
    while (input.remaining_bytes() > 0 && arguments.size() < 32) {
        if (input.ConsumeBool())
            arguments << QString::fromLatin1(input.PickValueInArray(known));
        else
            arguments << takeText(input, 64);
    }
    const CommandLine::Command command = CommandLine::parse(arguments);
    if (const auto* refused = std::get_if<CommandLine::Refused>(&command))
        require(!refused->reason.isEmpty(), "a refusal says why");
    if (const auto* one = std::get_if<CommandLine::OneCapture>(&command)) {
        require(one->delayMs >= 0 && one->delayMs <= CommandLine::maxDelayMs,
                "the delay is within its range");
        if (one->output && !one->output->toStandardOutput()) {
            const std::optional<SaveFormat> format = formatForFileName(one->output->path);
            require(format && *format == one->output->format, "a file's format is its extension's");
        }
    }
    return 0;
}
