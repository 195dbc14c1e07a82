#pragma once

#include "app/backends.h"
#include "app/command_line.h"

#include <QImage>
#include <QObject>

#include <memory>
#include <optional>

namespace glanzer {

class CaptureSequence;
enum class GrabReport;

// A capture asked for on the command line, run through the capture sequence with no main
// window: the file, standard output and the clipboard are served here; a picture for the
// viewer is handed back. It runs in the application's event loop and ends by `finished`.
class OneCaptureRun : public QObject {
    Q_OBJECT
public:
    struct Result {
        int exitCode = CommandLine::Done;
        // Taken, and meant for the viewer of the running window.
        std::optional<QImage> forViewer;
    };

    explicit OneCaptureRun(CommandLine::OneCapture command, QObject* parent = nullptr);
    ~OneCaptureRun() override;

    // Starts the capture; `finished` follows, never before this returns. Failures are told on
    // standard error, one line naming the file and the reason. With the clipboard and no
    // clipboard manager, `finished` comes only once another program has taken the clipboard,
    // the caller having had its answer.
    void start();

signals:
    void finished(const OneCaptureRun::Result& result);

private:
    // The sequence's last word, after the picture, the cancel or the failure.
    void captureOver();
    // Serves what the command asked for with the picture taken.
    void serve(const QImage& picture);
    // On Wayland the picture goes to wl-copy, which keeps serving it once this program ends.
    void putOnWaylandClipboard(const QImage& picture, const Result& done);
    // The part of the desktop's picture the user works on: the monitor under the pointer on
    // X11; on Wayland the output of the running window, or else the first output.
    QImage monitorPart(const QImage& picture) const;
    void finish(Result result);

    CommandLine::OneCapture m_command;
    Backends m_backends;
    std::unique_ptr<CaptureSequence> m_sequence;
    QImage m_picture;
    bool m_cancelled = false;
    // On Wayland, where the pointer cannot be read, the running window's output is asked for.
    enum class OutputAsk { None, Waiting, Answered, AnsweredAfterCapture };
    OutputAsk m_outputAsk = OutputAsk::None;
    QString m_windowOutput;
    std::optional<GrabReport> m_failure;
};

} // namespace glanzer
