/*
 * Parses the program's arguments into one Command: a refusal with its message, help, version, one
 * capture, or starting the window. parse runs QCommandLineParser with compacted short options. It
 * then checks, in order: help and version, the lone picture argument, repeated once-only options,
 * the capture kind, and options that need a kind. oneCapture then reads delay, output, clipboard
 * and monitor. The first failing check decides the refusal text. The file also holds the usage
 * text and the standard-output error message.
 */
#include "app/command_line.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstring>

namespace glanzer {

namespace CommandLine {

namespace {

// Made once for each parse. takesNoPicture lists the seven options that rule out a picture
// argument: all but help, version and delay.
struct Options {
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")}};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")}};
    QCommandLineOption capture{QStringLiteral("capture")};
    QCommandLineOption screen{{QStringLiteral("s"), QStringLiteral("screen")}};
    QCommandLineOption window{{QStringLiteral("w"), QStringLiteral("window")}};
    QCommandLineOption region{{QStringLiteral("r"), QStringLiteral("region")}};
    QCommandLineOption delay{{QStringLiteral("d"), QStringLiteral("delay")}, QString(), QStringLiteral("MS")};
    QCommandLineOption output{
        {QStringLiteral("o"), QStringLiteral("output")}, QString(), QStringLiteral("FILE")};
    QCommandLineOption clipboard{{QStringLiteral("c"), QStringLiteral("clipboard")}};
    QCommandLineOption monitor{{QStringLiteral("m"), QStringLiteral("monitor")}};
    const QCommandLineOption* takesNoPicture[7] = {&capture, &screen,    &window, &region,
                                                   &output,  &clipboard, &monitor};
};

// Reached only with one kind chosen. Each check returns its own refusal before the command is
// built.
Command oneCapture(const QCommandLineParser& parser, const Options& options, CaptureKind kind) {
    OneCapture command;
    command.kind = kind;
    if (parser.isSet(options.delay)) {
        const QString text = parser.value(options.delay);
        bool number = false;
        const qlonglong delay = text.toLongLong(&number);
        // toLongLong rejects non-numbers, such as "1.5", and overflow. "-1" and anything over
        // maxDelayMs are refused, so the cast to int cannot lose digits.
        if (!number || delay < 0 || delay > maxDelayMs)
            return Refused{
                QStringLiteral("the delay must be a whole number of milliseconds from 0 to %1, not '%2'")
                    .arg(maxDelayMs)
                    .arg(text)};
        command.delayMs = static_cast<int>(delay);
    }
    if (parser.isSet(options.output)) {
        const QString path = parser.value(options.output);
        // "-" gives an empty Output. The usage text describes it as PNG on standard output.
        if (path == u"-") {
            command.output = Output{};
        } else if (path.isEmpty()) {
            return Refused{QStringLiteral("the output file name is empty")};
        } else if (const std::optional<SaveFormat> format = formatForFileName(path)) {
            command.output = Output{path, *format};
        } else {
            return Refused{
                QStringLiteral("cannot tell the format of '%1': name it .png, .jpg, .gif or .bmp").arg(path)};
        }
    }
    command.clipboard = parser.isSet(options.clipboard);
    // "-s -m" passes; "-w -m" is refused.
    if (parser.isSet(options.monitor)) {
        if (kind != CaptureKind::Screen)
            return Refused{QStringLiteral("--monitor goes with --screen only")};
        command.monitorOnly = true;
    }
    return command;
}

} // namespace

Command parse(const QStringList& arguments) {
    const Options options;
    QCommandLineParser parser;
    // Compacted short options: "-sc" reads as "-s -c".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsCompactedShortOptions);
    parser.addOptions({options.help, options.version, options.capture, options.screen, options.window,
                       options.region, options.delay, options.output, options.clipboard, options.monitor});
    // parse reports unknown options and missing values as text instead of exiting, so they become
    // a refusal.
    if (!parser.parse(arguments))
        return Refused{parser.errorText()};
    // Help and version win over every later check, even with other options present.
    if (parser.isSet(options.help))
        return ShowHelp{};
    if (parser.isSet(options.version))
        return ShowVersion{};
    const QStringList positional = parser.positionalArguments();
    // One picture file may be named, to open in the window; nothing else takes an argument.
    const bool windowOnly =
        std::none_of(std::begin(options.takesNoPicture), std::end(options.takesNoPicture),
                     [&parser](const QCommandLineOption* option) { return parser.isSet(*option); });
    // "glanzer a.png" passes. "glanzer a.png b.png" is refused naming b.png, and "glanzer -s
    // a.png" is refused naming a.png.
    if (positional.size() > (windowOnly ? 1 : 0))
        return Refused{QStringLiteral("unexpected argument '%1'").arg(positional.at(windowOnly ? 1 : 0))};
    // The parser accepts repeats, so they are refused here. The message uses the long name, the
    // last of names().
    for (const QCommandLineOption* once : {&options.delay, &options.output})
        if (parser.values(*once).size() > 1)
            return Refused{QStringLiteral("--%1 is given more than once").arg(once->names().constLast())};

    struct Kind {
        const QCommandLineOption& option;
        CaptureKind kind;
    };
    // The options and the kinds they pick. Naming a second one is refused.
    const Kind kinds[] = {{options.screen, CaptureKind::Screen},
                          {options.window, CaptureKind::ActiveWindow},
                          {options.region, CaptureKind::Region}};
    std::optional<CaptureKind> chosen;
    for (const Kind& k : kinds) {
        if (!parser.isSet(k.option))
            continue;
        if (chosen)
            return Refused{QStringLiteral("choose one of --screen, --window and --region")};
        chosen = k.kind;
    }
    // --capture is the window's own capture, so a kind beside it is refused.
    if (chosen && parser.isSet(options.capture))
        return Refused{
            QStringLiteral("--capture takes no capture kind: it uses the one chosen in the window")};
    if (chosen)
        return oneCapture(parser, options, *chosen);
    // Reached only without a kind: "glanzer -c" is refused with "--clipboard needs --screen,
    // --window or --region".
    for (const QCommandLineOption* needsKind :
         {&options.delay, &options.output, &options.clipboard, &options.monitor})
        if (parser.isSet(*needsKind))
            return Refused{QStringLiteral("--%1 needs --screen, --window or --region")
                               .arg(needsKind->names().constLast())};
    // positional.value(0) is empty when no picture is named.
    return StartWindow{parser.isSet(options.capture), positional.value(0)};
}

QString usage() {
    return QStringLiteral(
        "Usage: glanzer [--capture]\n"
        "       glanzer PICTURE\n"
        "       glanzer --screen|--window|--region [--delay MS] [--output FILE] [--clipboard]\n"
        "       glanzer --screen --monitor [--delay MS] [--output FILE] [--clipboard]\n"
        "\n"
        "Without options, opens the window, or brings forward the one already open.\n"
        "With PICTURE (a PNG, JPEG, BMP or GIF file), opens it there to mark up, print or mail.\n"
        "\n"
        "      --capture      the open window (opened if none is) captures as its key\n"
        "                     combination does, with the kind of capture chosen in it\n"
        "  -s, --screen       capture the whole screen\n"
        "  -m, --monitor      with --screen, only the monitor under the pointer (on Wayland,\n"
        "                     the open window's output, or else the first one)\n"
        "  -w, --window       capture the active window with its frame\n"
        "  -r, --region       capture a rectangle dragged on the frozen screen (Escape cancels)\n"
        "  -d, --delay MS     wait MS milliseconds before capturing (0 to 3600000)\n"
        "  -o, --output FILE  write the capture to FILE as .png, .jpg, .gif or .bmp;\n"
        "                     '-' writes PNG to standard output\n"
        "  -c, --clipboard    put the capture on the clipboard\n"
        "  -h, --help         show this help\n"
        "  -v, --version      show the version\n"
        "\n"
        "With neither --output nor --clipboard, the capture opens in the window's viewer.\n"
        "Exit status: 0 done, 1 failed, 2 bad arguments, 3 cancelled.\n");
}

QString standardOutputFailure(const QString& reason) {
    return QStringLiteral("cannot write the standard output: %1").arg(reason);
}

// Turns an errno value into its text in the local encoding, then wraps it like any other reason.
QString standardOutputFailure(int error) {
    return standardOutputFailure(QString::fromLocal8Bit(std::strerror(error)));
}

} // namespace CommandLine

} // namespace glanzer
