#pragma once

#include "capture/scanner_dialogs.h"
#include "io/large_buffer.h"
#include "platform/worker_channel.h"
#include "scanner_worker/scanner_protocol.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

namespace glanzer {

namespace Scanner {

// The picture of a page the scanner sent: `lines` complete lines of `layout` from `data`. Null
// when the layout cannot be read or the lines are not all there.
QImage pageImage(const PageLayout& layout, int lines, double dotsPerInch, std::span<const std::uint8_t> data);

// The picture of a page held in `data`, `lines` lines of `layout` (the buffer holding at least
// that many), 8-bit colour lines with their red and blue swapped (see swapRedAndBlue): those
// become the picture's pixels as they lie, with no copy; lines of other forms are converted as
// pageImage does and the buffer freed. Null as for pageImage.
QImage pageImage(const PageLayout& layout, int lines, double dotsPerInch, LargeBuffer::Pointer data);

// How a session's task ended.
enum class SessionEnd {
    Done,
    // The scanner chosen could not be opened.
    OpenFailed,
    // It would not start a page, or sends pages in a form that cannot be read.
    StartFailed,
    // It failed in the middle of a page.
    Interrupted,
    Cancelled,
    // The worker crashed, could not be started, said something that makes no sense, or said
    // nothing for too long.
    WorkerLost,
};

// One task of the scanner worker, a process of its own: the device list, or one scan (the
// device opened, its settings, then its pages as they are read). Each step starts at once and
// reports by signal; the worker's faults end the task, never the program.
class ScannerSession : public QObject {
    Q_OBJECT
public:
    // `worker` is the worker program.
    explicit ScannerSession(QString worker, QObject* parent = nullptr);
    ~ScannerSession() override;

    // Where the worker program lies: beside the running program, else where it is installed.
    static QString installedWorker();

    // The longest the worker may stay silent while it lists, opens or reads before it is taken
    // for hung.
    void setSilenceLimit(std::chrono::milliseconds limit) { m_silenceLimit = limit; }

    // Lists the devices: devicesListed, then finished.
    void listDevices();
    // Opens `device` (the first one found when empty) with the values chosen before: opened
    // with its settings, or finished.
    void open(const QString& device, const ScannerProtocol::Values& values);
    // Once opened: applies `values` and scans, each page reported as it is read, then finished.
    void scan(const ScannerProtocol::Values& values);
    // Ends the task: finished(Cancelled) at once; the worker is asked to stop and ended after
    // two seconds if it has not.
    void cancel();

    // Whether the worker's process still runs.
    bool workerRunning() const { return m_process.state() != QProcess::NotRunning; }

signals:
    void devicesListed(const QList<Scanner::DeviceEntry>& devices);
    void opened(const QList<Scanner::SettingChoice>& settings);
    // `expectedBytes` 0: the scanner does not know the page's length.
    void pageStarted(int page, qint64 expectedBytes);
    void progress(qint64 receivedBytes, qint64 expectedBytes);
    void pageArrived(const QImage& page);
    // Once per task.
    void finished(Scanner::SessionEnd end);
    // The worker's process is gone.
    void workerEnded();

private:
    enum class State { Idle, Listing, Opening, Opened, Scanning, Over };

    bool startWorker();
    void send(ScannerProtocol::Kind kind, std::span<const std::uint8_t> payload = {});
    // Reads what the worker said. `drain`: all of it, since the worker is gone; otherwise a
    // bounded amount, so that the window is served between two reads of a fast scanner.
    void readAvailable(bool drain = false);
    // False when the frame makes no sense now.
    bool take(const ScannerProtocol::Frame& frame);
    bool takePageStart(std::span<const std::uint8_t> payload);
    // Where the page data about to arrive goes; empty when it has no place in the page.
    std::span<std::uint8_t> pageRoom(std::size_t length);
    bool takePageData(std::span<const std::uint8_t> payload);
    bool takePageEnd();
    void closeSocket();
    void end(SessionEnd how);
    void listenForSilence();

    QString m_worker;
    QProcess m_process;
    // Read without blocking as the notifier says.
    WorkerChannel m_channel;
    QPointer<QSocketNotifier> m_readable;
    ScannerProtocol::FrameReader m_reader;
    State m_state = State::Idle;
    QTimer m_silence;
    QTimer m_stopLimit;
    std::chrono::milliseconds m_silenceLimit{60000};

    // The page being read, its bytes received straight into the buffer that becomes its
    // picture.
    bool m_inPage = false;
    int m_pages = 0;
    ScannerProtocol::PageStart m_page;
    LargeBuffer::Pointer m_pageBytes;
    std::size_t m_pageCapacity = 0;
    std::size_t m_pageReceived = 0;
    // The bytes at the start of the page already in the picture's order.
    std::size_t m_pageInOrder = 0;
};

} // namespace Scanner

} // namespace glanzer
