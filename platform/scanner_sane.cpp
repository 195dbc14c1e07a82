/*
 * Drives scanners through the SANE library. The helpers in the anonymous namespace find options by
 * name, turn their values and constraints into text settings and back, and read the source and
 * resolution. SaneScanners holds one SANE session and at most one open device handle. A capture
 * goes devices, open (which applies saved values), settings, then startPage and read over and over
 * for each page, and close. The handle is atomic and guarded by a mutex, so cancel, called from
 * another thread, and close never act on a handle the other has freed.
 */
#include "platform/scanner_sane.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace glanzer {

namespace Scanner {

namespace {

using ScannerProtocol::Setting;

// The settings offered before a scan, in the order shown.
constexpr const char* offeredSettings[] = {SANE_NAME_SCAN_SOURCE, SANE_NAME_SCAN_MODE,
                                           SANE_NAME_SCAN_RESOLUTION};

// Starts at index 1, since SANE's option 0 holds the option count, and stops when the backend
// returns null; gives the first index whose name matches, or -1.
SANE_Int findOption(SANE_Handle handle, const char* name) {
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, i);
        if (d == nullptr)
            return -1;
        if (d->name != nullptr && std::strcmp(d->name, name) == 0)
            return i;
    }
}

// Keeps only options a user could edit and this code can convert: active, settable, of nonzero
// size, and a string, integer or fixed-point value; booleans, buttons and groups are left out.
bool isChangeable(const SANE_Option_Descriptor* d) {
    return SANE_OPTION_IS_ACTIVE(d->cap) && SANE_OPTION_IS_SETTABLE(d->cap) && d->size > 0 &&
           (d->type == SANE_TYPE_STRING || d->type == SANE_TYPE_INT || d->type == SANE_TYPE_FIXED);
}

std::string numberText(const SANE_Option_Descriptor* d, SANE_Word word) {
    if (d->type != SANE_TYPE_FIXED)
        return std::to_string(word);
    // %g keeps six significant digits, so 75.25 gives "75.25", while 300.0 takes the whole-number
    // branch and gives "300".
    const double value = SANE_UNFIX(word);
    // Whole numbers as such ("300", not "300.000000"); others with the precision SANE keeps.
    if (value == std::floor(value))
        return std::to_string(static_cast<long long>(value));
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The option's value as text, empty when it cannot be read.
std::string optionText(SANE_Handle handle, SANE_Int index, const SANE_Option_Descriptor* d) {
    // One byte past the option's size stays zero, so a string the backend fills to its full size
    // still ends.
    std::vector<char> value(static_cast<std::size_t>(d->size) + 1, '\0');
    if (sane_control_option(handle, index, SANE_ACTION_GET_VALUE, value.data(), nullptr) != SANE_STATUS_GOOD)
        return {};
    if (d->type == SANE_TYPE_STRING)
        return value.data();
    SANE_Word word;
    std::memcpy(&word, value.data(), sizeof word);
    return numberText(d, word);
}

std::optional<Setting> readSetting(SANE_Handle handle, const char* name) {
    const SANE_Int index = findOption(handle, name);
    if (index < 0)
        return std::nullopt;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!isChangeable(d))
        return std::nullopt;
    Setting s;
    s.name = name;
    s.current = optionText(handle, index, d);
    // Only options with a list or a numeric range become settings; one without a constraint, or a
    // string with a range, gives nullopt.
    if (d->constraint_type == SANE_CONSTRAINT_STRING_LIST) {
        for (const SANE_String_Const* c = d->constraint.string_list; *c != nullptr; ++c)
            s.choices.emplace_back(*c);
    } else if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // A SANE word list carries its length in element 0, so the values are elements 1 to that
        // count.
        for (SANE_Word i = 1; i <= d->constraint.word_list[0]; ++i)
            s.choices.push_back(numberText(d, d->constraint.word_list[i]));
    } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->type != SANE_TYPE_STRING) {
        const SANE_Range* r = d->constraint.range;
        // The cast truncates fixed bounds, so a range of 0.5 to 1200.7 becomes 0 to 1200; the
        // range's step is not kept.
        s.minimum = d->type == SANE_TYPE_FIXED ? static_cast<std::int32_t>(SANE_UNFIX(r->min)) : r->min;
        s.maximum = d->type == SANE_TYPE_FIXED ? static_cast<std::int32_t>(SANE_UNFIX(r->max)) : r->max;
    } else {
        return std::nullopt;
    }
    return s;
}

void applySetting(SANE_Handle handle, const std::string& name, const std::string& text) {
    const SANE_Int index = findOption(handle, name.c_str());
    if (index < 0)
        return;
    const SANE_Option_Descriptor* d = sane_get_option_descriptor(handle, index);
    if (!isChangeable(d))
        return;
    if (d->type == SANE_TYPE_STRING) {
        // The text and its terminator must fit: a 32-byte option takes at most 31 characters, and
        // longer text is dropped, not cut.
        if (text.size() >= static_cast<std::size_t>(d->size))
            return;
        std::vector<char> value(static_cast<std::size_t>(d->size), '\0');
        std::memcpy(value.data(), text.data(), text.size());
        sane_control_option(handle, index, SANE_ACTION_SET_VALUE, value.data(), nullptr);
        return;
    }
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    // The whole text must parse as a finite number, so "300dpi", an empty text or "inf" change
    // nothing.
    if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(number))
        return;
    // An integer option takes the number truncated toward zero, so "300.9" sets 300.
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
    // Goes through the option's text; a value that cannot be read gives empty text, which strtod
    // reads as 0.
    return std::strtod(optionText(handle, index, d).c_str(), nullptr);
}

// A document feeder holds several pages; a flatbed would scan the same one forever.
bool isFeederSource(SANE_Handle handle) {
    const SANE_Int index = findOption(handle, SANE_NAME_SCAN_SOURCE);
    if (index < 0)
        return false;
    std::string source = optionText(handle, index, sane_get_option_descriptor(handle, index));
    for (char& c : source)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Matched in lower case anywhere in the source's name: "ADF Duplex" counts, "Flatbed" does
    // not.
    for (const char* word : {"adf", "feeder", "duplex"})
        if (source.find(word) != std::string::npos)
            return true;
    return false;
}

// One frame holding the whole page: separate red, green and blue passes are not read.
bool isWholeFrame(const SANE_Parameters& p) {
    return p.last_frame && (p.format == SANE_FRAME_GRAY || p.format == SANE_FRAME_RGB);
}

} // namespace

SaneScanners::SaneScanners() {
    SANE_Int version = 0;
    // No authorisation callback is passed and the version is not used; the other calls check
    // m_initialised, so nothing reaches SANE when this fails.
    m_initialised = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
}

SaneScanners::~SaneScanners() {
    close();
    if (m_initialised)
        sane_exit();
}

std::vector<ScannerProtocol::Device> SaneScanners::devices() {
    const SANE_Device** found = nullptr;
    std::vector<ScannerProtocol::Device> devices;
    // SANE_FALSE asks for network devices too; a missing vendor, model or name becomes empty text.
    if (!m_initialised || sane_get_devices(&found, SANE_FALSE) != SANE_STATUS_GOOD || found == nullptr)
        return devices;
    for (const SANE_Device** d = found; *d != nullptr; ++d)
        devices.push_back(
            {(*d)->vendor ? (*d)->vendor : "", (*d)->model ? (*d)->model : "", (*d)->name ? (*d)->name : ""});
    return devices;
}

bool SaneScanners::open(const std::string& name, const ScannerProtocol::Values& values) {
    // Releasing any earlier handle also resets the page count, so the new device's first page gets
    // the early form check.
    close();
    SANE_Handle handle = nullptr;
    if (!m_initialised || sane_open(name.c_str(), &handle) != SANE_STATUS_GOOD || handle == nullptr)
        return false;
    m_handle = handle;
    apply(values);
    return true;
}

std::vector<Setting> SaneScanners::settings() {
    std::vector<Setting> settings;
    if (m_handle)
        for (const char* name : offeredSettings)
            if (auto s = readSetting(m_handle, name))
                settings.push_back(std::move(*s));
    return settings;
}

void SaneScanners::apply(const ScannerProtocol::Values& values) {
    if (m_handle)
        for (const auto& [name, value] : values)
            applySetting(m_handle, name, value);
}

SaneScanners::Start SaneScanners::startPage(ScannerProtocol::PageStart& page) {
    SANE_Handle handle = m_handle;
    if (handle == nullptr)
        return Start::Failed;
    // Backends refuse to read options while scanning.
    const bool first = m_pages == 0;
    // Read before sane_start because of the rule above; every page reads them again.
    m_feeder = isFeederSource(handle);
    const double dotsPerInch = resolutionOf(handle);
    SANE_Parameters estimate;
    // A form that cannot be read is refused before the scanner starts, so no page has to be
    // cancelled the moment it begins.
    if (first && sane_get_parameters(handle, &estimate) == SANE_STATUS_GOOD && !isWholeFrame(estimate))
        return Start::Unreadable;
    // A cancel already received stops the page before the scanner starts.
    if (m_cancelled)
        return Start::Failed;
    const SANE_Status started = sane_start(handle);
    if (started == SANE_STATUS_NO_DOCS)
        return Start::NoDocuments;
    if (started != SANE_STATUS_GOOD)
        return Start::Failed;
    // Counted only once the scanner has started, so NoDocuments or a failed start leave the next
    // call treated as the first.
    ++m_pages;
    SANE_Parameters p;
    if (sane_get_parameters(handle, &p) != SANE_STATUS_GOOD || !isWholeFrame(p))
        return Start::Unreadable;
    page.layout.channels =
        p.format == SANE_FRAME_RGB ? PageLayout::Channels::Rgb : PageLayout::Channels::Gray;
    page.layout.depth = p.depth;
    page.layout.width = p.pixels_per_line;
    page.layout.bytesPerLine = p.bytes_per_line;
    // SANE gives -1 lines when the length is not known in advance; that becomes 0.
    page.lines = std::max(p.lines, 0);
    // Clamped to 1e6 so the thousandfold value fits 32 bits: 300 dpi gives 300000, and a negative
    // reading gives 0.
    page.milliDpi = static_cast<std::int32_t>(std::lround(std::clamp(dotsPerInch, 0.0, 1e6) * 1000));
    return page.layout.valid() ? Start::Started : Start::Unreadable;
}

SaneScanners::Read SaneScanners::read(std::span<std::uint8_t> into, std::size_t& length) {
    SANE_Int got = 0;
    const SANE_Status status = sane_read(m_handle, into.data(), static_cast<SANE_Int>(into.size()), &got);
    length = status == SANE_STATUS_GOOD ? static_cast<std::size_t>(std::max(got, 0)) : 0;
    // Cancellation wins over the status, so a read that got data after cancel() still reports
    // Cancelled, with its length set.
    if (m_cancelled || status == SANE_STATUS_CANCELLED)
        return Read::Cancelled;
    switch (status) {
    case SANE_STATUS_GOOD:
        return Read::Data;
    case SANE_STATUS_EOF:
        return Read::End;
    default:
        return Read::Failed;
    }
}

void SaneScanners::cancel() {
    // The lock keeps close() from freeing the handle between its load here and sane_cancel.
    const std::lock_guard lock(m_closing);
    m_cancelled = true;
    if (SANE_Handle handle = m_handle)
        sane_cancel(handle);
}

void SaneScanners::close() {
    const std::lock_guard lock(m_closing);
    // Swapping in null first means a later cancel() finds no handle; sane_cancel ends any page
    // before sane_close.
    if (SANE_Handle handle = m_handle.exchange(nullptr)) {
        sane_cancel(handle);
        sane_close(handle);
    }
    m_feeder = false;
    m_pages = 0;
}

} // namespace Scanner

} // namespace glanzer
