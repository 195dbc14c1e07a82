#include "capture/scanner_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <new>

namespace glanzer {

namespace Scanner {

namespace {

using ScannerProtocol::Kind;

// The descriptor the worker finds its end of the socket on.
constexpr int workerSocket = 3;
// How long a worker asked to stop is given before it is ended.
constexpr std::chrono::milliseconds stopLimit{2000};

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

} // namespace

QImage pageImage(const PageLayout& layout, int lines, double dotsPerInch,
                 std::span<const std::uint8_t> data) {
    if (!layout.valid() || lines <= 0)
        return {};
    const auto lineBytes = static_cast<std::size_t>(layout.bytesPerLine);
    if (data.size() / lineBytes < static_cast<std::size_t>(lines))
        return {};
    QImage image(layout.width, lines, QImage::Format_BGR888);
    if (image.isNull())
        return {};
    for (int y = 0; y < lines; ++y)
        toBgr(layout, data.subspan(static_cast<std::size_t>(y) * lineBytes, lineBytes),
              std::span(image.scanLine(y), static_cast<std::size_t>(layout.width) * 3));
    if (dotsPerInch > 0) {
        const int perMetre = static_cast<int>(std::lround(dotsPerInch / 0.0254));
        image.setDotsPerMeterX(perMetre);
        image.setDotsPerMeterY(perMetre);
    }
    return image;
}

ScannerSession::ScannerSession(QString worker, QObject* parent)
    : QObject(parent)
    , m_worker(std::move(worker)) {
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] { end(SessionEnd::WorkerLost); });
    m_stopLimit.setSingleShot(true);
    connect(&m_stopLimit, &QTimer::timeout, this, [this] { m_process.kill(); });
    connect(&m_socket, &QLocalSocket::readyRead, this, &ScannerSession::readAvailable);
    connect(&m_socket, &QLocalSocket::disconnected, this, [this] { end(SessionEnd::WorkerLost); });
    connect(&m_process, &QProcess::finished, this, [this] {
        // Whatever it said before it went is read first.
        readAvailable();
        end(SessionEnd::WorkerLost);
        m_stopLimit.stop();
        emit workerEnded();
    });
    connect(&m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            end(SessionEnd::WorkerLost);
            emit workerEnded();
        }
    });
}

ScannerSession::~ScannerSession() {
    m_process.disconnect(this);
    m_socket.disconnect(this);
    // QProcess ends a worker that still runs, and collects it.
    if (m_process.state() != QProcess::NotRunning)
        m_process.kill();
}

QString ScannerSession::installedWorker() {
    const QString name = QStringLiteral("glanzer-scanner");
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(name);
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QDir(QStringLiteral(GLANZER_INSTALL_BINDIR)).filePath(name);
}

bool ScannerSession::startWorker() {
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return false;
    const int child = ends[1];
    m_process.setProgram(m_worker);
    m_process.setArguments({QStringLiteral("--socket"), QString::number(workerSocket)});
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    // In the child, between fork and exec: its end of the socket at the agreed descriptor,
    // kept across exec.
    m_process.setChildProcessModifier([child] {
        if (child == workerSocket)
            ::fcntl(child, F_SETFD, 0);
        else
            ::dup2(child, workerSocket);
    });
    m_process.start();
    ::close(child);
    if (!m_socket.setSocketDescriptor(ends[0])) {
        ::close(ends[0]);
        return false;
    }
    return m_process.state() != QProcess::NotRunning;
}

void ScannerSession::listDevices() {
    if (m_state != State::Idle)
        return;
    m_state = State::Listing;
    if (!startWorker()) {
        end(SessionEnd::WorkerLost);
        return;
    }
    send(Kind::ListDevices);
    listenForSilence();
}

void ScannerSession::open(const QString& device, const ScannerProtocol::Values& values) {
    if (m_state != State::Idle)
        return;
    m_state = State::Opening;
    if (!startWorker()) {
        end(SessionEnd::WorkerLost);
        return;
    }
    send(Kind::Open, ScannerProtocol::encode(ScannerProtocol::OpenRequest{device.toStdString(), values}));
    listenForSilence();
}

void ScannerSession::scan(const ScannerProtocol::Values& values) {
    if (m_state != State::Opened)
        return;
    m_state = State::Scanning;
    send(Kind::Scan, ScannerProtocol::encode(values));
    listenForSilence();
}

void ScannerSession::cancel() {
    if (m_state == State::Idle || m_state == State::Over)
        return;
    send(Kind::Cancel);
    end(SessionEnd::Cancelled);
}

void ScannerSession::send(Kind kind, std::span<const std::uint8_t> payload) {
    if (m_socket.state() != QLocalSocket::ConnectedState)
        return;
    const std::vector<std::uint8_t> bytes = ScannerProtocol::frame(kind, payload);
    m_socket.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

void ScannerSession::listenForSilence() {
    if (m_state == State::Listing || m_state == State::Opening || m_state == State::Scanning)
        m_silence.start(m_silenceLimit);
    else
        m_silence.stop();
}

void ScannerSession::readAvailable() {
    if (m_state == State::Over || !m_socket.isOpen())
        return;
    const QByteArray bytes = m_socket.readAll();
    m_received.insert(m_received.end(), bytes.begin(), bytes.end());
    std::size_t at = 0;
    while (m_state != State::Over) {
        const ScannerProtocol::ReadResult r = ScannerProtocol::readFrame(std::span(m_received).subspan(at));
        if (r.status == ScannerProtocol::ReadResult::Status::NeedMore)
            break;
        if (r.status == ScannerProtocol::ReadResult::Status::Garbage || !take(r.frame)) {
            end(SessionEnd::WorkerLost);
            return;
        }
        at += r.consumed;
    }
    if (m_state == State::Over)
        return;
    m_received.erase(m_received.begin(), m_received.begin() + static_cast<std::ptrdiff_t>(at));
    listenForSilence();
}

bool ScannerSession::take(const ScannerProtocol::Frame& frame) {
    switch (frame.kind) {
    case Kind::Devices: {
        const auto devices = ScannerProtocol::decodeDevices(frame.payload);
        if (m_state != State::Listing || !devices)
            return false;
        QList<DeviceEntry> entries;
        for (const ScannerProtocol::Device& d : *devices)
            entries << DeviceEntry{text(d.vendor), text(d.model), text(d.name)};
        emit devicesListed(entries);
        end(SessionEnd::Done);
        return true;
    }
    case Kind::Settings: {
        const auto settings = ScannerProtocol::decodeSettings(frame.payload);
        if (m_state != State::Opening || !settings)
            return false;
        QList<SettingChoice> choices;
        for (const ScannerProtocol::Setting& s : *settings) {
            SettingChoice c;
            c.name = QByteArray::fromStdString(s.name);
            c.current = text(s.current);
            for (const std::string& choice : s.choices)
                c.choices << text(choice);
            c.minimum = s.minimum;
            c.maximum = s.maximum;
            choices << c;
        }
        m_state = State::Opened;
        emit opened(choices);
        return true;
    }
    case Kind::PageStart:
        return m_state == State::Scanning && !m_inPage && takePageStart(frame.payload);
    case Kind::PageData:
        return m_state == State::Scanning && m_inPage && takePageData(frame.payload);
    case Kind::PageEnd:
        return m_state == State::Scanning && m_inPage && frame.payload.empty() && takePageEnd();
    case Kind::Finished: {
        const auto outcome = ScannerProtocol::decodeOutcome(frame.payload);
        if (!outcome || m_state == State::Listing || m_state == State::Opened)
            return false;
        // A page under way ends only by a fault or a cancel.
        if (m_inPage && *outcome != ScannerProtocol::Outcome::Interrupted &&
            *outcome != ScannerProtocol::Outcome::Cancelled)
            return false;
        // Only an open may fail before the scanner is opened; only a scan ends otherwise.
        if ((m_state == State::Opening) != (*outcome == ScannerProtocol::Outcome::OpenFailed))
            return false;
        switch (*outcome) {
        case ScannerProtocol::Outcome::Done:
            // A scan that ends well gave a page.
            if (m_pages == 0)
                return false;
            end(SessionEnd::Done);
            break;
        case ScannerProtocol::Outcome::OpenFailed:
            end(SessionEnd::OpenFailed);
            break;
        case ScannerProtocol::Outcome::StartFailed:
            end(SessionEnd::StartFailed);
            break;
        case ScannerProtocol::Outcome::Interrupted:
            end(SessionEnd::Interrupted);
            break;
        case ScannerProtocol::Outcome::Cancelled:
            end(SessionEnd::Cancelled);
            break;
        }
        return true;
    }
    default:
        // Words the program says, not the worker.
        return false;
    }
}

bool ScannerSession::takePageStart(std::span<const std::uint8_t> payload) {
    const auto start = ScannerProtocol::decodePageStart(payload);
    if (!start)
        return false;
    m_page = *start;
    m_inPage = true;
    const std::uint64_t expected =
        static_cast<std::uint64_t>(start->layout.bytesPerLine) * static_cast<std::uint64_t>(start->lines);
    m_pageBytes.clear();
    try {
        m_pageBytes.reserve(expected);
    } catch (const std::bad_alloc&) {
        return false;
    }
    emit pageStarted(m_pages + 1, static_cast<qint64>(expected));
    return true;
}

bool ScannerSession::takePageData(std::span<const std::uint8_t> payload) {
    const std::uint64_t expected =
        static_cast<std::uint64_t>(m_page.layout.bytesPerLine) * static_cast<std::uint64_t>(m_page.lines);
    const std::uint64_t limit = expected > 0 ? expected : ScannerProtocol::maxPageBytes;
    if (payload.empty() || m_pageBytes.size() + payload.size() > limit)
        return false;
    try {
        m_pageBytes.insert(m_pageBytes.end(), payload.begin(), payload.end());
    } catch (const std::bad_alloc&) {
        return false;
    }
    emit progress(static_cast<qint64>(m_pageBytes.size()), static_cast<qint64>(expected));
    return true;
}

bool ScannerSession::takePageEnd() {
    const auto lineBytes = static_cast<std::size_t>(m_page.layout.bytesPerLine);
    const std::size_t lines = m_pageBytes.size() / lineBytes;
    const QImage image = pageImage(m_page.layout, static_cast<int>(std::min<std::size_t>(lines, INT32_MAX)),
                                   m_page.milliDpi / 1000.0, m_pageBytes);
    m_inPage = false;
    PageBytes().swap(m_pageBytes);
    if (image.isNull())
        return false;
    ++m_pages;
    emit pageArrived(image);
    return true;
}

void ScannerSession::end(SessionEnd how) {
    if (m_state == State::Over)
        return;
    m_state = State::Over;
    m_silence.stop();
    m_inPage = false;
    PageBytes().swap(m_pageBytes);
    m_received.clear();
    // The worker ends once its socket closes; one that does not is ended.
    m_socket.disconnect(this);
    m_socket.close();
    if (how == SessionEnd::WorkerLost)
        m_process.kill();
    else if (m_process.state() != QProcess::NotRunning)
        m_stopLimit.start(stopLimit);
    emit finished(how);
}

} // namespace Scanner

} // namespace glanzer
