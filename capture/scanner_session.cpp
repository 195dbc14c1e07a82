#include "capture/scanner_session.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace glanzer {

namespace Scanner {

namespace {

using ScannerProtocol::Kind;

// The descriptor the worker finds its end of the socket on.
constexpr int workerSocket = 3;
// How long a worker asked to stop is given before it is ended.
constexpr std::chrono::milliseconds stopLimit{2000};
// The most read in one go while the worker runs, a few hundredths of a second of copying: then
// the window's own events are served, and the rest is read on the next round.
constexpr std::size_t readBudget = std::size_t{8} << 20;
// The first room for a page whose length the scanner does not know; it doubles as it fills.
constexpr std::size_t firstUnknownRoom = std::size_t{4} << 20;

QString text(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

// A picture whose pixels are `data`, which it frees at its end; null (and `data` freed) when
// Qt refuses the geometry.
QImage imageOver(LargeBuffer::Pointer data, int width, int height, qsizetype bytesPerLine,
                 QImage::Format format) {
    unsigned char* bits = data.get();
    QImage image(
        bits, width, height, bytesPerLine, format,
        [](void* pixels) { LargeBuffer::Deleter()(static_cast<unsigned char*>(pixels)); }, bits);
    if (!image.isNull())
        static_cast<void>(data.release());
    return image;
}

void setResolution(QImage& image, double dotsPerInch) {
    if (image.isNull() || dotsPerInch <= 0)
        return;
    const int perMetre = static_cast<int>(std::lround(dotsPerInch / 0.0254));
    image.setDotsPerMeterX(perMetre);
    image.setDotsPerMeterY(perMetre);
}

} // namespace

QImage pageImage(const PageLayout& layout, int lines, double dotsPerInch,
                 std::span<const std::uint8_t> data) {
    if (!layout.valid() || lines <= 0)
        return {};
    const auto lineBytes = static_cast<std::size_t>(layout.bytesPerLine);
    if (data.size() / lineBytes < static_cast<std::size_t>(lines))
        return {};
    // In memory that a large picture is quick to fill (see LargeBuffer), not Qt's own.
    const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * 3;
    LargeBuffer::Pointer pixels = LargeBuffer::allocate(rowBytes * static_cast<std::size_t>(lines));
    if (pixels == nullptr)
        return {};
    for (std::size_t y = 0; y < static_cast<std::size_t>(lines); ++y)
        toBgr(layout, data.subspan(y * lineBytes, lineBytes),
              std::span(pixels.get() + y * rowBytes, rowBytes));
    QImage image = imageOver(std::move(pixels), layout.width, lines, static_cast<qsizetype>(rowBytes),
                             QImage::Format_BGR888);
    setResolution(image, dotsPerInch);
    return image;
}

QImage pageImage(const PageLayout& layout, int lines, double dotsPerInch, LargeBuffer::Pointer data) {
    if (!layout.valid() || lines <= 0 || data == nullptr)
        return {};
    if (layout.channels != PageLayout::Channels::Rgb || layout.depth != 8) {
        const std::size_t bytes =
            static_cast<std::size_t>(layout.bytesPerLine) * static_cast<std::size_t>(lines);
        return pageImage(layout, lines, dotsPerInch, std::span<const std::uint8_t>(data.get(), bytes));
    }
    QImage image =
        imageOver(std::move(data), layout.width, lines, layout.bytesPerLine, QImage::Format_BGR888);
    setResolution(image, dotsPerInch);
    return image;
}

ScannerSession::ScannerSession(QString worker, QObject* parent)
    : QObject(parent)
    , m_worker(std::move(worker))
    , m_reader([this](std::size_t length) { return pageRoom(length); }) {
    m_silence.setSingleShot(true);
    connect(&m_silence, &QTimer::timeout, this, [this] { end(SessionEnd::WorkerLost); });
    m_stopLimit.setSingleShot(true);
    connect(&m_stopLimit, &QTimer::timeout, this, [this] { m_process.kill(); });
    connect(&m_process, &QProcess::finished, this, [this] {
        // Whatever it said before it went is read first.
        readAvailable(true);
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
    closeSocket();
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
    // Not even tried when it cannot run: QProcess keeps a pipe of every start that failed.
    if (!QFileInfo(m_worker).isExecutable()) {
        end(SessionEnd::WorkerLost);
        emit workerEnded();
        return false;
    }
    if (!m_channel.open())
        return false;
    m_process.setProgram(m_worker);
    m_process.setArguments({QStringLiteral("--socket"), QString::number(workerSocket)});
    m_process.setProcessChannelMode(QProcess::ForwardedChannels);
    m_process.setStandardInputFile(QProcess::nullDevice());
    m_process.setChildProcessModifier(m_channel.workerSetup(workerSocket));
    m_process.start();
    m_channel.releaseWorkerEnd();
    // Our end never blocks: the notifier says when there is something to read.
    m_readable = new QSocketNotifier(m_channel.descriptor(), QSocketNotifier::Read, this);
    connect(m_readable, &QSocketNotifier::activated, this, [this] { readAvailable(); });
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
    // Requests are a few bytes and the worker reads them as they come, so they fit the
    // socket's buffer. One that cannot be sent is lost with the worker, which is then seen
    // gone, or silent.
    m_channel.send(ScannerProtocol::frame(kind, payload));
}

void ScannerSession::listenForSilence() {
    if (m_state == State::Listing || m_state == State::Opening || m_state == State::Scanning)
        m_silence.start(m_silenceLimit);
    else
        m_silence.stop();
}

void ScannerSession::readAvailable(bool drain) {
    std::size_t taken = 0;
    while (m_state != State::Over && m_channel.isOpen() && (drain || taken < readBudget)) {
        std::size_t n = 0;
        const WorkerChannel::Outcome outcome = m_channel.receive(m_reader.room(), n);
        if (outcome == WorkerChannel::Outcome::NothingYet)
            break;
        if (outcome == WorkerChannel::Outcome::Closed) {
            end(SessionEnd::WorkerLost);
            return;
        }
        taken += n;
        switch (m_reader.received(n)) {
        case ScannerProtocol::FrameReader::Status::NeedMore:
            break;
        case ScannerProtocol::FrameReader::Status::Frame:
            if (!take(m_reader.frame()))
                end(SessionEnd::WorkerLost);
            break;
        case ScannerProtocol::FrameReader::Status::Garbage:
            end(SessionEnd::WorkerLost);
            break;
        }
    }
    if (taken > 0)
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
    m_pageReceived = 0;
    m_pageInOrder = 0;
    m_pageCapacity = 0;
    m_pageBytes.reset();
    if (expected > 0) {
        m_pageBytes = LargeBuffer::allocate(expected);
        if (m_pageBytes == nullptr)
            return false;
        m_pageCapacity = expected;
    }
    emit pageStarted(m_pages + 1, static_cast<qint64>(expected));
    return true;
}

std::span<std::uint8_t> ScannerSession::pageRoom(std::size_t length) {
    if (m_state != State::Scanning || !m_inPage)
        return {};
    const std::uint64_t expected =
        static_cast<std::uint64_t>(m_page.layout.bytesPerLine) * static_cast<std::uint64_t>(m_page.lines);
    const std::uint64_t limit = expected > 0 ? expected : ScannerProtocol::maxPageBytes;
    const std::size_t needed = m_pageReceived + length;
    if (needed > limit)
        return {};
    if (needed > m_pageCapacity) {
        // A page of unknown length: a larger buffer, what came so far moved into it.
        const std::size_t capacity = static_cast<std::size_t>(
            std::min<std::uint64_t>(std::max({needed, 2 * m_pageCapacity, firstUnknownRoom}), limit));
        LargeBuffer::Pointer larger = LargeBuffer::allocate(capacity);
        if (larger == nullptr)
            return {};
        if (m_pageReceived > 0)
            std::memcpy(larger.get(), m_pageBytes.get(), m_pageReceived);
        m_pageBytes = std::move(larger);
        m_pageCapacity = capacity;
    }
    return {m_pageBytes.get() + m_pageReceived, length};
}

bool ScannerSession::takePageData(std::span<const std::uint8_t> payload) {
    // The bytes are in the page already: pageRoom gave them their place.
    if (payload.empty())
        return false;
    m_pageReceived += payload.size();
    if (m_page.lines > 0) {
        // The lines that came are put in the picture's order while they are still in the
        // processor's cache, and while the worker reads the next ones.
        const std::size_t lineBytes = static_cast<std::size_t>(m_page.layout.bytesPerLine);
        const std::size_t whole = m_pageReceived / lineBytes * lineBytes;
        swapRedAndBlue(m_page.layout, std::span(m_pageBytes.get() + m_pageInOrder, whole - m_pageInOrder));
        m_pageInOrder = whole;
    }
    const std::uint64_t expected =
        static_cast<std::uint64_t>(m_page.layout.bytesPerLine) * static_cast<std::uint64_t>(m_page.lines);
    emit progress(static_cast<qint64>(m_pageReceived), static_cast<qint64>(expected));
    return true;
}

bool ScannerSession::takePageEnd() {
    const auto lineBytes = static_cast<std::size_t>(m_page.layout.bytesPerLine);
    const int lines = static_cast<int>(std::min<std::size_t>(m_pageReceived / lineBytes, INT32_MAX));
    const double dotsPerInch = m_page.milliDpi / 1000.0;
    QImage image;
    if (m_page.lines > 0) {
        // The buffer holds the page exactly, its lines in order: it becomes the picture, or its
        // lines are converted.
        image = pageImage(m_page.layout, lines, dotsPerInch, std::move(m_pageBytes));
    } else {
        // Room was made ahead of the lines: the picture takes only what came.
        image = pageImage(m_page.layout, lines, dotsPerInch,
                          std::span<const std::uint8_t>(m_pageBytes.get(), m_pageReceived));
    }
    m_inPage = false;
    m_pageBytes.reset();
    m_pageCapacity = 0;
    m_pageReceived = 0;
    if (image.isNull())
        return false;
    ++m_pages;
    emit pageArrived(image);
    return true;
}

void ScannerSession::closeSocket() {
    if (m_readable) {
        // It may be the one whose signal runs now: it goes once that is over.
        m_readable->setEnabled(false);
        m_readable->deleteLater();
        m_readable = nullptr;
    }
    m_channel.close();
}

void ScannerSession::end(SessionEnd how) {
    if (m_state == State::Over)
        return;
    m_state = State::Over;
    m_silence.stop();
    m_inPage = false;
    m_pageBytes.reset();
    m_pageCapacity = 0;
    m_pageReceived = 0;
    // The worker ends once its socket closes; one that does not is ended.
    closeSocket();
    if (how == SessionEnd::WorkerLost)
        m_process.kill();
    else if (m_process.state() != QProcess::NotRunning)
        m_stopLimit.start(stopLimit);
    emit finished(how);
}

} // namespace Scanner

} // namespace glanzer
