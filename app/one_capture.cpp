#include "app/one_capture.h"

#include "app/backends.h"
#include "app/grab_report_text.h"
#include "capture/capture_sequence.h"
#include "output/png_writer.h"
#include "platform/atomic_file.h"
#include "platform/background_child.h"
#include "platform/clipboard_manager.h"

#include <QClipboard>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace OneCaptureRun {

namespace {

Result failure(const QString& what) {
    std::fprintf(stderr, "glanzer: %s\n", qPrintable(what));
    return {CommandLine::Failed, std::nullopt};
}

Result cannotWrite(const QString& file, const QString& reason) {
    return failure(QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(file), reason));
}

// What the command's capture gave: a picture (null when nothing could be read), a
// cancel, or the reason the screen could not be read.
struct Taken {
    QImage picture;
    bool cancelled = false;
    std::optional<GrabReport> failure;
};

Taken take(const CommandLine::OneCapture& command) {
    Backends backends = createBackends(BackendUse::OneCapture);
    CaptureSequence sequence(*backends.screen, *backends.keys);
    sequence.setKind(command.kind);
    sequence.setDelay(command.delayMs);
    // The clipboard is filled below, and only when asked.
    sequence.setRegionClipboardUse(RegionOverlay::Clipboard::Leave);
    Taken taken;
    QEventLoop loop;
    QObject::connect(&sequence, &CaptureSequence::captured, [&taken](const QImage& p) { taken.picture = p; });
    QObject::connect(&sequence, &CaptureSequence::cancelled, [&taken] { taken.cancelled = true; });
    QObject::connect(&sequence, &CaptureSequence::failed, [&taken](GrabReport why) { taken.failure = why; });
    QObject::connect(&sequence, &CaptureSequence::tookWholeScreen, [] {
        std::fprintf(stderr, "glanzer: %s\n",
                     qPrintable(GrabReportText::commandLineReason(GrabReport::WholeScreenInstead)));
    });
    // The sequence's last word, after the picture or the cancel.
    QObject::connect(&sequence, &CaptureSequence::windowWanted, &loop, &QEventLoop::quit);
    sequence.start();
    loop.exec();
    return taken;
}

QString writeToStandardOutput(const QImage& picture) {
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered))
        return out.errorString();
    return PngWriter::encode(picture, [&out](const void* data, std::size_t size) {
        const auto length = static_cast<qint64>(size);
        return out.write(static_cast<const char*>(data), length) == length ? QString() : out.errorString();
    });
}

// Puts the picture on the clipboard as PNG only: a clipboard manager saves every form
// offered, and Qt's dozen image forms of a whole screen would outlast its patience.
QString putOnClipboard(const QImage& picture) {
    const QByteArray png = PngWriter::toBytes(picture);
    if (png.isEmpty())
        return QString::fromLocal8Bit(std::strerror(ENOMEM));
    auto* data = new QMimeData;
    data->setData(QStringLiteral("image/png"), png);
    QGuiApplication::clipboard()->setMimeData(data);
    return QGuiApplication::clipboard()->ownsClipboard() ? QString()
                                                         : QStringLiteral("another program holds it");
}

// Owns the clipboard until another program takes it: nobody else would keep the picture.
void serveClipboard() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    QEventLoop loop;
    QObject::connect(clipboard, &QClipboard::changed, &loop, [&loop, clipboard](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            loop.quit();
    });
    BackgroundChild::detach(CommandLine::Done);
    loop.exec();
}

} // namespace

Result run(const CommandLine::OneCapture& command) {
    const std::optional<CommandLine::Output>& output = command.output;
    if (output && !output->toStandardOutput()) {
        // Before the capture: the user should not drag a region for a file that cannot be.
        AtomicFile probe(output->path);
        if (!probe.open())
            return cannotWrite(output->path, probe.errorString());
    }

    const Taken taken = take(command);
    if (taken.cancelled)
        return {CommandLine::Cancelled, std::nullopt};
    if (taken.failure)
        return failure(GrabReportText::commandLineReason(*taken.failure));
    const QImage& picture = taken.picture;
    if (picture.isNull())
        return failure(command.kind == CaptureKind::ActiveWindow
                           ? QStringLiteral("there is no active window")
                           : QStringLiteral("the screen could not be read"));

    if (output && output->toStandardOutput()) {
        if (const QString reason = writeToStandardOutput(picture); !reason.isEmpty())
            return failure(QStringLiteral("cannot write the standard output: %1").arg(reason));
    } else if (output) {
        if (const std::optional<SaveFailure> failed = writePicture(picture, output->path, output->format))
            return cannotWrite(failed->file, failed->reason);
    }
    if (command.clipboard) {
        if (const QString reason = putOnClipboard(picture); !reason.isEmpty())
            return failure(QStringLiteral("cannot put the picture on the clipboard: %1").arg(reason));
        // A clipboard manager takes the picture from Qt as the application ends.
        if (!ClipboardManager::present())
            serveClipboard();
    }
    if (command.toViewer())
        return {CommandLine::Done, picture};
    return {CommandLine::Done, std::nullopt};
}

} // namespace OneCaptureRun
