#include "app/one_capture.h"

#include "app/backends.h"
#include "app/grab_report_text.h"
#include "app/instance_bus.h"
#include "app/lean_capture.h"
#include "capture/capture_sequence.h"
#include "capture/monitor_area.h"
#include "output/png_writer.h"
#include "platform/background_child.h"
#include "platform/clipboard_manager.h"
#include "platform/portal_screenshot.h"
#include "platform/wayland_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace glanzer {

namespace {

using Result = OneCaptureRun::Result;

Result failure(const QString& what) {
    LeanCapture::tellFailure(what);
    return {CommandLine::Failed, std::nullopt};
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

} // namespace

OneCaptureRun::OneCaptureRun(CommandLine::OneCapture command, QObject* parent)
    : QObject(parent)
    , m_command(std::move(command)) {}

OneCaptureRun::~OneCaptureRun() = default;

void OneCaptureRun::start() {
    // Before the capture: the user should not drag a region for a file that cannot be.
    if (m_command.output)
        if (const QString refused = LeanCapture::refusedOutput(*m_command.output); !refused.isEmpty()) {
            finish(failure(refused));
            return;
        }

    m_backends = createBackends(BackendUse::OneCapture);
    m_sequence = std::make_unique<CaptureSequence>(*m_backends.screen, *m_backends.keys);
    m_sequence->setKind(m_command.kind);
    m_sequence->setDelay(m_command.delayMs);
    // The clipboard is filled below, and only when asked.
    m_sequence->setRegionClipboardUse(RegionOverlay::Clipboard::Leave);
    CaptureSequence* sequence = m_sequence.get();
    connect(sequence, &CaptureSequence::captured, this,
            [this](const QImage& picture) { m_picture = picture; });
    if (m_command.monitorOnly && QGuiApplication::platformName().startsWith(u"wayland")) {
        m_outputAsk = OutputAsk::Waiting;
        InstanceBus::askWindowOutput(this, [this](std::optional<QString> output) {
            m_windowOutput = output.value_or(QString());
            const bool captureWaits = m_outputAsk == OutputAsk::AnsweredAfterCapture;
            m_outputAsk = OutputAsk::Answered;
            if (captureWaits)
                captureOver();
        });
    }
    connect(sequence, &CaptureSequence::cancelled, this, [this] { m_cancelled = true; });
    connect(sequence, &CaptureSequence::failed, this, [this](GrabReport why) { m_failure = why; });
    connect(sequence, &CaptureSequence::notice, this, [](GrabReport what) {
        std::fprintf(stderr, "glanzer: %s\n", qPrintable(GrabReportText::commandLineReason(what)));
    });
    connect(sequence, &CaptureSequence::tookWholeScreen, this, [] {
        LeanCapture::tellFailure(GrabReportText::commandLineReason(GrabReport::WholeScreenInstead));
    });
    // Queued: the sequence may still be at work (an overlay closing) when it says so.
    connect(sequence, &CaptureSequence::windowWanted, this, &OneCaptureRun::captureOver,
            Qt::QueuedConnection);
    sequence->start();
}

void OneCaptureRun::captureOver() {
    if (m_cancelled) {
        finish({CommandLine::Cancelled, std::nullopt});
        return;
    }
    if (m_failure) {
        finish(failure(GrabReportText::commandLineReason(*m_failure)));
        return;
    }
    if (m_picture.isNull()) {
        finish(failure(m_command.kind == CaptureKind::ActiveWindow
                           ? QStringLiteral("there is no active window")
                           : QStringLiteral("the screen could not be read")));
        return;
    }
    if (m_command.monitorOnly) {
        // The answer comes within the bus's time limit; the capture is served then.
        if (m_outputAsk == OutputAsk::Waiting) {
            m_outputAsk = OutputAsk::AnsweredAfterCapture;
            return;
        }
        m_picture = monitorPart(m_picture);
    }
    serve(m_picture);
}

QImage OneCaptureRun::monitorPart(const QImage& picture) const {
    if (m_outputAsk == OutputAsk::None)
        return MonitorArea::partInUse(picture);
    for (const QScreen* screen : QGuiApplication::screens())
        if (!m_windowOutput.isEmpty() && screen->name() == m_windowOutput)
            return MonitorArea::part(picture, *screen);
    if (const QScreen* first = MonitorArea::monitorInUse();
        first != nullptr && QGuiApplication::screens().size() > 1)
        std::fprintf(
            stderr,
            "glanzer: no Glanzer window is open and the desktop does not say which output is in use: "
            "the first output (%s) was taken\n",
            qPrintable(first->name()));
    return MonitorArea::partInUse(picture);
}

void OneCaptureRun::serve(const QImage& picture) {
    if (m_command.output)
        if (const QString failed = LeanCapture::write(picture, *m_command.output); !failed.isEmpty()) {
            finish(failure(failed));
            return;
        }
    const Result done{CommandLine::Done,
                      m_command.toViewer() ? std::optional<QImage>(picture) : std::nullopt};
    if (!m_command.clipboard) {
        finish(done);
        return;
    }
    if (QGuiApplication::platformName().startsWith(u"wayland")) {
        putOnWaylandClipboard(picture, done);
        return;
    }
    if (const QString reason = putOnClipboard(picture); !reason.isEmpty()) {
        finish(failure(QStringLiteral("cannot put the picture on the clipboard: %1").arg(reason)));
        return;
    }
    // A clipboard manager takes the picture from Qt as the application ends.
    if (ClipboardManager::present()) {
        finish(done);
        return;
    }
    // Nobody else would keep the picture: the clipboard is owned until another program takes it.
    QClipboard* clipboard = QGuiApplication::clipboard();
    connect(clipboard, &QClipboard::changed, this, [this, clipboard, done](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && !clipboard->ownsClipboard())
            finish(done);
    });
    BackgroundChild::detach(CommandLine::Done);
}

void OneCaptureRun::putOnWaylandClipboard(const QImage& picture, const Result& done) {
    const QByteArray png = PngWriter::toBytes(picture);
    if (png.isEmpty()) {
        finish(failure(QStringLiteral("cannot put the picture on the clipboard: %1")
                           .arg(QString::fromLocal8Bit(std::strerror(ENOMEM)))));
        return;
    }
    auto* clipboard = new WaylandClipboard(this);
    connect(clipboard, &WaylandClipboard::finished, this, [this, done](const QString& why) {
        finish(why.isEmpty()
                   ? done
                   : failure(QStringLiteral("cannot put the picture on the clipboard: %1").arg(why)));
    });
    clipboard->putPng(png);
}

void OneCaptureRun::finish(Result result) {
    // Told from the event loop, whatever called: the receiver may end the application.
    if (result.forViewer) {
        QMetaObject::invokeMethod(
            this, [this, result = std::move(result)] { emit finished(result); }, Qt::QueuedConnection);
        return;
    }
    // The process ends after this: a portal's answer given up on still has a moment to come, so
    // that its picture of the screen does not stay behind.
    PortalScreenshot::afterLateAnswers(PortalScreenshot::lateAnswerGrace, this,
                                       [this, result = std::move(result)] { emit finished(result); });
}

} // namespace glanzer
