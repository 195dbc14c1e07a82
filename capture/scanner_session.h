#pragma once

#include "capture/scanner_dialogs.h"
#include "scanner_worker/scanner_protocol.h"

#include <QImage>
#include <QList>
#include <QLocalSocket>
#include <QObject>
#include <QProcess>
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
    void readAvailable();
    // False when the frame makes no sense now.
    bool take(const ScannerProtocol::Frame& frame);
    bool takePageStart(std::span<const std::uint8_t> payload);
    bool takePageData(std::span<const std::uint8_t> payload);
    bool takePageEnd();
    void end(SessionEnd how);
    void listenForSilence();

    QString m_worker;
    QProcess m_process;
    QLocalSocket m_socket;
    State m_state = State::Idle;
    std::vector<std::uint8_t> m_received;
    QTimer m_silence;
    QTimer m_stopLimit;
    std::chrono::milliseconds m_silenceLimit{60000};

    // The page being read.
    bool m_inPage = false;
    int m_pages = 0;
    ScannerProtocol::PageStart m_page;
    PageBytes m_pageBytes;
};

} // namespace Scanner

} // namespace glanzer
