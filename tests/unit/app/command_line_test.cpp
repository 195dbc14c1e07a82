/*
 * Feeds argument lists through CommandLine::parse and checks which alternative of Command comes
 * back: StartWindow, ShowHelp, ShowVersion, OneCapture or Refused. parseArgs puts a program name
 * in front of the arguments, and shown joins them for the failure messages. The tables cover long,
 * short, bundled and "=" forms of the capture options, the --monitor rule and the refusals, each
 * refusal matched by a piece of its reason.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

using namespace glanzer;

namespace {

using namespace CommandLine;

// The list starts with the program name, as QCoreApplication::arguments gives it, so the options
// follow in the positions a real start would put them.
Command parseArgs(std::initializer_list<const char*> args) {
    QStringList arguments{QStringLiteral("glanzer")};
    for (const char* a : args)
        arguments << QString::fromUtf8(a);
    return parse(arguments);
}

// Each argument is followed by a space, so {"-s", "-o", "-"} reads "-s -o - ", and the refusal
// text printed after it stays apart.
std::string shown(std::initializer_list<const char*> args) {
    std::string text;
    for (const char* a : args)
        text += std::string(a) + ' ';
    return text;
}

TEST(CommandLine, WindowStartsAndHelp) {
    EXPECT_FALSE(std::get<StartWindow>(parseArgs({})).capture);
    EXPECT_TRUE(std::get<StartWindow>(parseArgs({"--capture"})).capture);
    EXPECT_TRUE(std::get<StartWindow>(parseArgs({})).picture.isEmpty());
    EXPECT_EQ(std::get<StartWindow>(parseArgs({"shot one.png"})).picture, QStringLiteral("shot one.png"));
    EXPECT_FALSE(std::get<StartWindow>(parseArgs({"shot.png"})).capture);
    // Help is chosen even after a capture option, as the "--screen --help" row shows.
    for (auto args : {std::initializer_list<const char*>{"--help"}, {"-h"}, {"--screen", "--help"}})
        EXPECT_TRUE(std::holds_alternative<ShowHelp>(parseArgs(args))) << shown(args);
    for (auto args : {std::initializer_list<const char*>{"--version"}, {"-v"}})
        EXPECT_TRUE(std::holds_alternative<ShowVersion>(parseArgs(args))) << shown(args);
    EXPECT_TRUE(usage().startsWith(QStringLiteral("Usage: glanzer")));
}

TEST(CommandLine, OneCaptureInLongAndShortForms) {
    struct Case {
        std::initializer_list<const char*> args;
        CaptureKind kind;
        int delayMs;
        std::optional<QString> output; // "" for standard output
        SaveFormat format;
        bool clipboard;
    };
    // The format follows the file extension regardless of case ("a b.JPG" gives Jpeg). A value may
    // be attached ("-ox.bmp", "--output=...") or taken from the next argument, also inside a
    // bundle ("-so x.gif"). "-" as the output gives an empty path, which means standard output.
    // Rows without an output list Png, but their format is never checked.
    const Case cases[] = {
        {{"--screen"}, CaptureKind::Screen, 0, std::nullopt, SaveFormat::Png, false},
        {{"-w"}, CaptureKind::ActiveWindow, 0, std::nullopt, SaveFormat::Png, false},
        {{"--region", "--clipboard"}, CaptureKind::Region, 0, std::nullopt, SaveFormat::Png, true},
        {{"-s", "--output", "shot.png"}, CaptureKind::Screen, 0, "shot.png", SaveFormat::Png, false},
        {{"-s", "--output=a b.JPG"}, CaptureKind::Screen, 0, "a b.JPG", SaveFormat::Jpeg, false},
        {{"-so", "x.gif"}, CaptureKind::Screen, 0, "x.gif", SaveFormat::Gif, false},
        {{"-r", "-ox.bmp", "-c"}, CaptureKind::Region, 0, "x.bmp", SaveFormat::Bmp, true},
        {{"-s", "-o", "-"}, CaptureKind::Screen, 0, "", SaveFormat::Png, false},
        {{"--window", "--delay", "2500", "-o", "-", "-c"},
         CaptureKind::ActiveWindow,
         2500,
         "",
         SaveFormat::Png,
         true},
        {{"-s", "--delay=0"}, CaptureKind::Screen, 0, std::nullopt, SaveFormat::Png, false},
        {{"-d3600000", "-s"}, CaptureKind::Screen, 3600000, std::nullopt, SaveFormat::Png, false},
    };
    for (const Case& c : cases) {
        const Command command = parseArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<OneCapture>(command)) << shown(c.args);
        const OneCapture& one = std::get<OneCapture>(command);
        EXPECT_EQ(one.kind, c.kind) << shown(c.args);
        EXPECT_EQ(one.delayMs, c.delayMs) << shown(c.args);
        EXPECT_EQ(one.clipboard, c.clipboard) << shown(c.args);
        // A capture goes to the viewer only when it is neither written to a file or to standard
        // output nor put on the clipboard.
        EXPECT_EQ(one.toViewer(), !c.output && !c.clipboard) << shown(c.args);
        ASSERT_EQ(one.output.has_value(), c.output.has_value()) << shown(c.args);
        if (c.output) {
            EXPECT_EQ(one.output->path, *c.output) << shown(c.args);
            EXPECT_EQ(one.output->toStandardOutput(), c.output->isEmpty()) << shown(c.args);
            EXPECT_EQ(one.output->format, c.format) << shown(c.args);
        }
    }
}

TEST(CommandLine, MonitorOnlyWithTheScreen) {
    struct Case {
        std::initializer_list<const char*> args;
        bool monitorOnly;
    };
    // --monitor is accepted before or after --screen, and inside a bundle such as "-sm".
    const Case cases[] = {
        {{"--screen"}, false},
        {{"--screen", "--monitor"}, true},
        {{"-sm", "-o", "x.png"}, true},
        {{"--monitor", "-s", "-c"}, true},
    };
    for (const Case& c : cases) {
        const Command command = parseArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<OneCapture>(command)) << shown(c.args);
        EXPECT_EQ(std::get<OneCapture>(command).monitorOnly, c.monitorOnly) << shown(c.args);
    }
}

TEST(CommandLine, RefusalsSayWhatIsWrong) {
    struct Case {
        std::initializer_list<const char*> args;
        const char* reason; // a part of it
    };
    // The rows set the rules: the delay is a whole number from 0 to 3600000, and a value too large
    // to read is called not a whole number rather than out of range. An option given twice is
    // refused. --output, --clipboard, --delay and --monitor need a capture kind, and --monitor
    // needs --screen in particular. Only one picture name is taken, and only when no other option
    // is given. The output extension must name a known format.
    const Case cases[] = {
        {{"--bogus"}, "Unknown option 'bogus'"},
        {{"-x"}, "Unknown option 'x'"},
        {{"--screen", "--window"}, "choose one of"},
        {{"-s", "-r"}, "choose one of"},
        {{"-wr"}, "choose one of"},
        {{"--delay"}, "Missing value"},
        {{"--screen", "--output"}, "Missing value"},
        {{"--screen", "--delay", "-5"}, "not '-5'"},
        {{"--screen", "--delay", "3600001"}, "from 0 to 3600000"},
        {{"--screen", "--delay", "99999999999999999999"}, "whole number"},
        {{"--screen", "--delay", "1.5"}, "not '1.5'"},
        {{"--screen", "--delay", "abc"}, "not 'abc'"},
        {{"--screen", "--delay", ""}, "not ''"},
        {{"--screen", "-d", "1", "-d", "2"}, "--delay is given more than once"},
        {{"--screen", "-o", "a.png", "-o", "b.png"}, "--output is given more than once"},
        {{"--output", "x.png"}, "--output needs --screen"},
        {{"--clipboard"}, "--clipboard needs"},
        {{"--delay", "5"}, "--delay needs"},
        {{"--capture", "--region"}, "--capture takes no capture kind"},
        {{"--screen", "--output", "x.tiff"}, "cannot tell the format of 'x.tiff'"},
        {{"--screen", "--output", "noextension"}, "cannot tell the format"},
        {{"--screen", "--output", ""}, "the output file name is empty"},
        {{"--screen", "stray"}, "unexpected argument 'stray'"},
        {{"--monitor"}, "--monitor needs --screen"},
        {{"--window", "--monitor"}, "--monitor goes with --screen only"},
        {{"-rm"}, "--monitor goes with --screen only"},
        {{"a.png", "b.png"}, "unexpected argument 'b.png'"},
        {{"--capture", "a.png"}, "unexpected argument 'a.png'"},
        {{"-c", "a.png"}, "unexpected argument 'a.png'"},
    };
    for (const Case& c : cases) {
        const Command command = parseArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<Refused>(command)) << shown(c.args);
        EXPECT_TRUE(std::get<Refused>(command).reason.contains(QString::fromUtf8(c.reason)))
            << shown(c.args) << "-> " << std::get<Refused>(command).reason.toStdString();
    }
}

} // namespace
