#include "platform/backend_factories.h"
#include "platform/large_buffer.h"
#include "platform/scanner.h"
#include "platform/scanner_dialogs.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <thread>
#include <vector>

namespace Scanner {

namespace {

struct SaneCloser {
    void operator()(SANE_Handle handle) const { sane_close(handle); }
};
using DeviceHandle = std::unique_ptr<void, SaneCloser>;

// The settings offered in the device's dialog, in the order shown.
struct OfferedSetting {
    const char* name;
    QString ScannerDialogTexts::*title;
};
constexpr OfferedSetting offeredSettings[] = {
    {SANE_NAME_SCAN_SOURCE, &ScannerDialogTexts::source},
    {SANE_NAME_SCAN_MODE, &ScannerDialogTexts::mode},
    {SANE_NAME_SCAN_RESOLUTION, &ScannerDialogTexts::resolution},
};

// Bytes read per turn of the event loop on the non-blocking path, so a fast scanner
// cannot starve repaints.
constexpr std::size_t readSlice = 1 << 20;
constexpr std::size_t scratchBytes = 32 * 1024;

SANE_Int findOption(SANE_Handle handle, const char* name) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d == nullptr)
            return -1;
        if (d->name != nullptr && std::strcmp(d->name, name) == 0)
            return i;
    }
}

bool isChangeable(const SANE_Option_Descriptor* d) {
    return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) && d->size > 0 &&
           (d->type == SANE_TYPE_STRING || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED);
}

QString numberText(const SANE_Option_Descriptor* d, SANE_Word word) {
    if (d->type == SANE_TYPE_FIXED)
        return QString::number(SANE_UNFIX(word));
    return QString::number(word);
}

// The option's value as text, empty when it cannot be read.
QString optionText(SANE_Handle handle, SANE_Int index, const SANE_Option_Descriptor* d) {
    std::vector<char> value(static_cast<std::size_t>(d->size) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    if (d->type == SANE_TYPE_STRING)
        return QString::fromUtf8(value.data());
    SANE_Word word;
    std::memcpy(&word, value.data(), sizeof word);
    return numberText(d, word);
}

std::optional<SettingChoice> readSetting(SANE_Handle handle, const OfferedSetting& offered,
                                         const ScannerDialogTexts& texts) {
    const SANE_Int index = findOption(handle, offered.name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!isChangeable(d))
        return std::nullopt;
    SettingChoice s;
    s.name = offered.name;
    s.title = texts.*offered.title;
    s.current = optionText(handle, index, d);
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        for (const SANE_String_Const* c = d->constraint.string_list; *c != nullptr; ++c)
            s.choices << QString::fromUtf8(*c);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        for (SANE_Word i = 1; i <= d->constraint.word_list[0]; ++i)
            s.choices << numberText(d, d->constraint.word_list[i]);
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->type != SANE_TYPE_STRING) {
        const SANE_Range* r = d->constraint.range;
        s.minimum = d->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(r->min)) : r->min;
        s.maximum = d->type == SANE_TYPE_FIXED ? static_cast<int>(SANE_UNFIX(r->max)) : r->max;
    } else {
        return std::nullopt;
    }
    return s;
}

void applySetting(SANE_Handle handle, const QByteArray& name, const QString& text) {
    const SANE_Int index = findOption(handle, name.constData());
    if (index < 0)
        return;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!isChangeable(d))
        return;
    if (d->type == SANE_TYPE_STRING) {
        std::vector<char> value(static_cast<std::size_t>(d->size), '\0');
        const QByteArray bytes = text.toUtf8();
        if (bytes.size() >= d->size)
            return;
        std::memcpy(value.data(), bytes.constData(), static_cast<std::size_t>(bytes.size()));
        sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        return;
    }
    bool ok = false;
    const double number = text.toDouble(&ok);
    if (!ok)
        return;
    SANE_Word word = d->type == SANE_TYPE_FIXED ? SANE_FIX(number) : static_cast<SANE_Word>(number);
    sane_control_option(handle, index, SANE_ACTION_SET_VALUE, &word, nullptr);
}

double resolutionOf(SANE_Handle handle) {
    const SANE_Int index = findOption(handle, SANE_NAME_SCAN_RESOLUTION);
    if (index < 0)
        return 0;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED)
        return 0;
    return optionText(handle, index, d).toDouble();
}

// A document feeder holds several pages; a flatbed would scan the same one forever.
bool isFeederSource(SANE_Handle handle) {
    const SANE_Int index = findOption(handle, SANE_NAME_SCAN_SOURCE);
    if (index < 0)
        return false;
    const QString source = optionText(handle, index, sane_get_option_descriptor(handle, index));
    for (const char* word : {"adf", "feeder", "duplex"})
        if (source.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// One frame holding the whole page: separate red, green and blue passes are not read.
bool isWholeFrame(const SANE_Parameters& p) {
    return p.last_frame && (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB);
}

std::optional<PageLayout> layoutOf(const SANE_Parameters& p) {
    if (!isWholeFrame(p))
        return std::nullopt;
    PageLayout layout;
    layout.channels = p.format == SANE_FRAME_RGB ? PageLayout::Channels::Rgb : PageLayout::Channels::Gray;
    layout.depth = p.depth;
    layout.width = p.pixels_per_line;
    layout.bytesPerLine = p.bytes_per_line;
    if (!layout.valid())
        return std::nullopt;
    return layout;
}

// Backends that read the scanner on a thread of their own stop it with an asynchronous
// pthread cancel. One that lands while that thread is still starting (inside malloc) leaves
// it holding the allocator's lock, and the join inside sane_cancel never returns. A page just
// begun is therefore given this long before it is cancelled.
constexpr std::chrono::milliseconds readerStart{200};

// One acquisition: the optional settings dialog, then each page read while the event
// loop runs, through SANE's select descriptor where the backend offers one, else on a
// worker thread.
class Transfer : public QObject {
public:
    enum class State {
        Configuring,
        Reading,
        // A cancel waits for the page's reader to have started.
        Stopping,
        PageReady,
        Delivered,
        Ended,
        Cancelled,
        Failed,
    };

    Transfer(SANE_Handle handle, QMap<QByteArray, QString>& remembered)
        : m_handle(handle)
        , m_remembered(remembered) {
        m_cancelTimer.setSingleShot(true);
        connect(&m_cancelTimer, &QTimer::timeout, this, [this] {
            cancelNow();
            if (m_state == State::Stopping)
                m_state = m_afterStop;
        });
    }

    ~Transfer() override {
        // Only a transfer dropped in the middle of a page gets here with its reader still
        // starting; it cannot wait for the event loop.
        if (m_startedAt)
            std::this_thread::sleep_until(*m_startedAt + readerStart);
        cancelNow();
        if (m_worker.joinable())
            m_worker.join();
    }

    State state() const { return m_state; }
    bool feeder() const { return m_feeder; }
    // Whether the scanner started a page at all.
    bool started() const { return m_page > 0; }

    void setDialogParent(QWidget* parent) { m_owner = parent; }
    void setDialogTexts(const ScannerDialogTexts& texts) { m_texts = texts; }

    void showSettings() {
        QList<SettingChoice> settings;
        for (const OfferedSetting& offered : offeredSettings)
            if (auto s = readSetting(m_handle, offered, m_texts))
                settings << *s;
        m_state = State::Configuring;
        m_settings = std::make_unique<SettingsDialog>(settings, m_texts, m_owner);
        m_settings->setWindowModality(Qt::WindowModal);
        connect(m_settings.get(), &QDialog::accepted, this, [this, settings] {
            const QStringList values = m_settings->values();
            for (qsizetype i = 0; i < settings.size(); ++i) {
                applySetting(m_handle, settings[i].name, values[i]);
                m_remembered[settings[i].name] = values[i];
            }
            startPage();
        });
        connect(m_settings.get(), &QDialog::rejected, this, [this] { m_state = State::Cancelled; });
        m_settings->open();
    }

    // Starts the next page. False, with the state Ended (feeder empty), Failed, or Stopping on
    // the way to Failed, when the scanner cannot deliver one.
    bool startPage() {
        // Backends refuse to read options while scanning.
        m_feeder = isFeederSource(m_handle);
        const double dotsPerInch = resolutionOf(m_handle);
        // A frame format that cannot be read is refused before the scanner starts, so no
        // page has to be cancelled the moment it begins.
        SANE_Parameters estimate;
        if (sane_get_parameters(m_handle, &estimate) == SANE_STATUS_GOOD && !isWholeFrame(estimate)) {
            m_state = State::Failed;
            return false;
        }
        const SANE_Status started = sane_start(m_handle);
        if (started != SANE_STATUS_GOOD) {
            sane_cancel(m_handle);
            m_state = started == SANE_STATUS_NO_DOCS && m_page > 0 ? State::Ended : State::Failed;
            return false;
        }
        m_startedAt = std::chrono::steady_clock::now();
        SANE_Parameters p;
        std::optional<PageLayout> layout;
        if (sane_get_parameters(m_handle, &p) == SANE_STATUS_GOOD)
            layout = layoutOf(p);
        if (!layout) {
            stopScan(State::Failed);
            return false;
        }
        ++m_page;
        m_pageRead = std::make_unique<ScannedPage>();
        m_pageRead->layout = *layout;
        m_pageRead->dotsPerInch = dotsPerInch;
        m_expected =
            p.lines > 0 ? static_cast<std::size_t>(p.bytes_per_line) * static_cast<std::size_t>(p.lines) : 0;
        m_filled = 0;
        try {
            m_pageRead->data.resize(m_expected);
            LargeBuffer::preferLargePages(m_pageRead->data.data(), m_pageRead->data.size());
        } catch (const std::bad_alloc&) {
            m_pageRead.reset();
            stopScan(State::Failed);
            return false;
        }
        m_state = State::Reading;

        // Reading starts first: the worker's news arrives through the event loop, after
        // the progress dialog exists.
        SANE_Int fd = -1;
        if (sane_set_io_mode(m_handle, SANE_TRUE) == SANE_STATUS_GOOD &&
            sane_get_select_fd(m_handle, &fd) == SANE_STATUS_GOOD) {
            m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            connect(m_notifier.get(), &QSocketNotifier::activated, this, [this] { readAvailable(); });
        } else {
            sane_set_io_mode(m_handle, SANE_FALSE);
            m_worker = std::thread([this] { readBlocking(); });
        }
        showProgress();
        return true;
    }

    // The page read, once State::PageReady; the state moves on to Delivered.
    std::unique_ptr<ScannedPage> takePage() {
        m_state = State::Delivered;
        return std::move(m_pageRead);
    }

    // Lets events run while the transfer is in one of `states`, or until it is gone.
    template <class... States> static void waitWhile(const QPointer<Transfer>& transfer, States... states) {
        while (transfer && ((transfer->m_state == states) || ...))
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }

    // Lets events run until the page being read is complete, cancelled or failed.
    static void waitForPage(const QPointer<Transfer>& transfer) {
        waitWhile(transfer, State::Configuring, State::Reading, State::Stopping);
    }

private:
    void showProgress() {
        if (!m_progress) {
            m_progress = std::make_unique<ProgressDialog>(m_texts, m_owner);
            m_progress->setWindowModality(Qt::WindowModal);
            // SANE lets sane_cancel be called while another thread is inside sane_read.
            // The user's word wins over bytes that arrive while the cancel is under way.
            connect(m_progress.get(), &ProgressDialog::cancelRequested, this, [this] {
                if (m_state != State::Reading || m_cancelRequested)
                    return;
                m_cancelRequested = true;
                if (readerStarting())
                    m_cancelTimer.start(timeToReaderStart());
                else
                    cancelNow();
            });
        }
        m_progress->setPage(m_page);
        m_progress->setProgress(0, static_cast<qint64>(m_expected));
        m_progress->open();
    }

    // Room to read into: the page's own buffer while it has some, else the scratch.
    std::span<std::uint8_t> room() {
        PageBytes& data = m_pageRead->data;
        if (m_filled < data.size())
            return {data.data() + m_filled, std::min(data.size() - m_filled, readSlice)};
        m_scratch.resize(scratchBytes);
        return m_scratch;
    }

    // Counts `length` bytes just read into `into`; bytes beyond the page's expected size
    // (a scanner that did not know its height) are appended.
    void keep(std::span<std::uint8_t> into, std::size_t length) {
        if (into.data() == m_scratch.data())
            m_pageRead->data.insert(m_pageRead->data.end(), m_scratch.begin(),
                                    m_scratch.begin() + static_cast<std::ptrdiff_t>(length));
        m_filled += length;
    }

    // Non-blocking path, on the UI thread.
    void readAvailable() {
        std::size_t turn = 0;
        while (turn < readSlice) {
            const std::span<std::uint8_t> into = room();
            SANE_Int length = 0;
            const SANE_Status status =
                sane_read(m_handle, into.data(), static_cast<SANE_Int>(into.size()), &length);
            if (status != SANE_STATUS_GOOD) {
                finishPage(status);
                return;
            }
            if (length == 0)
                break;
            keep(into, static_cast<std::size_t>(length));
            turn += static_cast<std::size_t>(length);
        }
        m_progress->setProgress(static_cast<qint64>(m_filled), static_cast<qint64>(m_expected));
    }

    // Worker path: blocking reads on a thread of its own; the UI thread only learns the
    // count so far and the end.
    void readBlocking() {
        SANE_Status status = SANE_STATUS_GOOD;
        try {
            while (status == SANE_STATUS_GOOD) {
                const std::span<std::uint8_t> into = room();
                SANE_Int length = 0;
                status = sane_read(m_handle, into.data(), static_cast<SANE_Int>(into.size()), &length);
                if (status == SANE_STATUS_GOOD)
                    keep(into, static_cast<std::size_t>(length));
                m_shared.store(m_filled);
                if (!m_progressPosted.exchange(true))
                    QMetaObject::invokeMethod(
                        this, [this] { showWorkerProgress(); }, Qt::QueuedConnection);
            }
        } catch (const std::bad_alloc&) {
            // finishPage cancels the scan, on the UI thread.
            status = SANE_STATUS_NO_MEM;
        }
        QMetaObject::invokeMethod(
            this, [this, status] { finishPage(status); }, Qt::QueuedConnection);
    }

    void showWorkerProgress() {
        m_progressPosted = false;
        if (m_state == State::Reading)
            m_progress->setProgress(static_cast<qint64>(m_shared.load()), static_cast<qint64>(m_expected));
    }

    bool readerStarting() const {
        return m_startedAt && std::chrono::steady_clock::now() < *m_startedAt + readerStart;
    }

    std::chrono::milliseconds timeToReaderStart() const {
        return std::chrono::ceil<std::chrono::milliseconds>(*m_startedAt + readerStart -
                                                            std::chrono::steady_clock::now());
    }

    void cancelNow() {
        m_cancelTimer.stop();
        m_startedAt.reset();
        // The cancel closes the descriptor being watched, which would then never say the page
        // ended: the watch stops first and the page ends here.
        const bool watched = m_notifier != nullptr;
        m_notifier.reset();
        sane_cancel(m_handle);
        if (watched && m_state == State::Reading)
            finishPage(SANE_STATUS_CANCELLED);
    }

    // Cancels the scan and moves to `next`; for a page whose reader is still starting, only
    // once it has started, while the state is Stopping and events run.
    void stopScan(State next) {
        if (readerStarting()) {
            m_state = State::Stopping;
            m_afterStop = next;
            m_cancelTimer.start(timeToReaderStart());
            return;
        }
        cancelNow();
        m_state = next;
    }

    void finishPage(SANE_Status status) {
        if (m_worker.joinable())
            m_worker.join();
        m_notifier.reset();
        m_progress->hide();
        // The page was read to its end, so its reader is no longer starting.
        if (status == SANE_STATUS_EOF)
            m_startedAt.reset();
        const auto lineBytes = static_cast<std::size_t>(m_pageRead->layout.bytesPerLine);
        const std::size_t lines = std::min(m_filled, m_expected > 0 ? m_expected : m_filled) / lineBytes;
        if (m_cancelRequested || status != SANE_STATUS_EOF || lines == 0) {
            m_pageRead.reset();
            stopScan(m_cancelRequested ? State::Cancelled : State::Failed);
            return;
        }
        m_pageRead->height = static_cast<int>(lines);
        m_pageRead->data.resize(lines * lineBytes);
        // A feeder goes on with sane_start for the next sheet; anything else ends the scan.
        if (!m_feeder)
            sane_cancel(m_handle);
        m_state = State::PageReady;
    }

    SANE_Handle m_handle;
    QPointer<QWidget> m_owner;
    ScannerDialogTexts m_texts;
    QMap<QByteArray, QString>& m_remembered;
    State m_state = State::Ended;
    // The state a pending cancel leads to.
    State m_afterStop = State::Failed;
    int m_page = 0;
    bool m_feeder = false;
    std::unique_ptr<ScannedPage> m_pageRead;
    std::size_t m_expected = 0;
    std::size_t m_filled = 0;
    std::vector<std::uint8_t> m_scratch;
    std::unique_ptr<SettingsDialog> m_settings;
    std::unique_ptr<ProgressDialog> m_progress;
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::thread m_worker;
    // When the page being read started; empty once it was read to its end or cancelled.
    std::optional<std::chrono::steady_clock::time_point> m_startedAt;
    QTimer m_cancelTimer;
    bool m_cancelRequested = false;
    std::atomic<std::size_t> m_shared{0};
    std::atomic<bool> m_progressPosted{false};
};

// The scanners SANE knows. SANE is set up for as long as this object lives, so there is one
// at a time in a program.
class SaneScanner final : public ScannerDevice {
public:
    SaneScanner() {
        SANE_Int version = 0;
        m_initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }

    ~SaneScanner() override {
        close();
        if (m_initialised)
            sane_exit();
    }

    SaneScanner(const SaneScanner&) = delete;
    SaneScanner& operator=(const SaneScanner&) = delete;

    void setDialogTexts(const ScannerDialogTexts& texts) override { m_texts = texts; }

    ScannerResult chooseSource(QWidget* dialogParent) override {
        const SANE_Device** devices = nullptr;
        if (!m_initialised || sane_get_devices(&devices, SANE_FALSE) != SANE_STATUS_GOOD ||
            devices == nullptr || devices[0] == nullptr)
            return ScannerResult::Failed;
        QList<DeviceEntry> entries;
        for (const SANE_Device** d = devices; *d != nullptr; ++d)
            entries << DeviceEntry{QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model),
                                   QString::fromUtf8((*d)->name)};

        DeviceDialog dialog(entries, m_chosen, m_texts, dialogParent);
        if (dialog.exec() != QDialog::Accepted || dialog.chosenName().isEmpty())
            return ScannerResult::Cancelled;
        if (dialog.chosenName() != m_chosen) {
            m_chosen = dialog.chosenName();
            m_remembered.clear();
        }
        return ScannerResult::Done;
    }

    ScannerResult open() override {
        if (!m_initialised || transferUnderWay())
            return ScannerResult::Failed;
        close();
        SANE_Handle handle = nullptr;
        // An empty name opens the first device SANE finds.
        if (sane_open(m_chosen.toUtf8().constData(), &handle) != SANE_STATUS_GOOD || handle == nullptr)
            return ScannerResult::Failed;
        m_device.reset(handle);
        for (auto it = m_remembered.cbegin(); it != m_remembered.cend(); ++it)
            applySetting(handle, it.key(), it.value());
        return ScannerResult::Done;
    }

    ScannerResult prepare() override {
        if (!m_device)
            return ScannerResult::Failed;
        m_transfer = std::make_unique<Transfer>(m_device.get(), m_remembered);
        return ScannerResult::Done;
    }

    ScannerResult start(QWidget* dialogParent, bool showSettings) override {
        if (!m_transfer)
            return ScannerResult::Failed;
        m_transfer->setDialogParent(dialogParent);
        m_transfer->setDialogTexts(m_texts);
        if (showSettings) {
            m_transfer->showSettings();
            return ScannerResult::Done;
        }
        if (m_transfer->startPage())
            return ScannerResult::Done;
        Transfer::waitWhile(m_transfer.get(), Transfer::State::Stopping);
        return ScannerResult::Failed;
    }

    ScannerResult waitForFirstPage() override {
        const QPointer<Transfer> transfer = m_transfer.get();
        Transfer::waitForPage(transfer);
        if (!transfer)
            return ScannerResult::Failed;
        switch (transfer->state()) {
        case Transfer::State::PageReady:
            return ScannerResult::Done;
        case Transfer::State::Cancelled:
            return ScannerResult::Cancelled;
        default:
            return transfer->started() ? ScannerResult::Interrupted : ScannerResult::Failed;
        }
    }

    std::unique_ptr<ScannedPage> nextPage() override {
        const QPointer<Transfer> transfer = m_transfer.get();
        if (!transfer)
            return nullptr;
        if (transfer->state() == Transfer::State::Delivered) {
            if (!transfer->feeder())
                return nullptr;
            transfer->startPage();
        }
        Transfer::waitForPage(transfer);
        if (!transfer || transfer->state() != Transfer::State::PageReady)
            return nullptr;
        return transfer->takePage();
    }

    void close() override {
        m_transfer.reset();
        m_device.reset();
    }

private:
    // A scanner in use by an acquisition cannot be opened a second time.
    bool transferUnderWay() const {
        if (!m_transfer)
            return false;
        const Transfer::State s = m_transfer->state();
        return s != Transfer::State::Ended && s != Transfer::State::Failed && s != Transfer::State::Cancelled;
    }

    bool m_initialised = false;
    ScannerDialogTexts m_texts;
    QString m_chosen;
    // The settings chosen in the settings dialog, by option name, for the chosen scanner.
    QMap<QByteArray, QString> m_remembered;
    DeviceHandle m_device;
    std::unique_ptr<Transfer> m_transfer;
};

} // namespace

} // namespace Scanner

std::unique_ptr<ScannerDevice> makeSaneScanner() {
    return std::make_unique<Scanner::SaneScanner>();
}
