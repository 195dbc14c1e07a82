#include "platform/settings_store.h"

#include "io/atomic_file.h"

#include <QByteArrayView>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace glanzer {

namespace {

// Values may hold anything a user types, so line breaks and backslashes are escaped;
// names also escape '=' since it ends the name.
QString escape(const QString& in, bool isName) {
    const auto plain = [isName](QChar c) {
        return c != u'\\' && c != u'\n' && c != u'\r' && !(isName && c == u'=');
    };
    if (std::all_of(in.begin(), in.end(), plain) && !(isName && in.startsWith(u'[')))
        return in;
    QString out;
    out.reserve(in.size());
    for (QChar c : in) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else if (isName && c == u'=')
            out += u"\\e";
        else if (isName && c == u'[' && out.isEmpty())
            out += u"\\b";
        else
            out += c;
    }
    return out;
}

QString unescape(QStringView in) {
    if (!in.contains(u'\\'))
        return in.toString();
    QString out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        QChar c = in[i];
        if (c != u'\\' || i + 1 == in.size()) {
            out += c;
            continue;
        }
        QChar n = in[++i];
        if (n == u'n')
            out += u'\n';
        else if (n == u'r')
            out += u'\r';
        else if (n == u'e')
            out += u'=';
        else if (n == u'b')
            out += u'[';
        else
            out += n;
    }
    return out;
}

// Finds the first unescaped '=' of a line: the end of the value name.
qsizetype nameEnd(QByteArrayView line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == '\\')
            ++i;
        else if (line[i] == '=')
            return i;
    }
    return -1;
}

bool isAscii(QByteArrayView bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; });
}

// A name or key path looked for, in the forms the comparison needs.
struct Wanted {
    explicit Wanted(QString wanted)
        : text(std::move(wanted))
        , folded(text.toCaseFolded().toUtf8())
        , foldsToAscii(isAscii(folded)) {}
    QString text;
    QByteArray folded;
    bool foldsToAscii;
};

// Whether `stored`, as the file spells it, is `wanted` without regard to case, as QString compares.
// Most names and paths are plain ASCII: they are compared where they lie, and they can only be a
// name that folds to ASCII too.
bool matches(QByteArrayView stored, const Wanted& wanted, bool isName) {
    const bool escaped = isName && stored.contains('\\');
    if (!escaped && isAscii(stored))
        return wanted.foldsToAscii &&
               qstrnicmp(stored.data(), stored.size(), wanted.folded.constData(), wanted.folded.size()) == 0;
    const QString text = QString::fromUtf8(stored);
    return (escaped ? unescape(text) : text).compare(wanted.text, Qt::CaseInsensitive) == 0;
}

struct ValueLine {
    qsizetype begin; // where the line starts
    qsizetype next;  // where the line after it starts
    QByteArrayView name;
    QByteArrayView text;
    bool crlf;
};

// The first key of a path in the file: whether it is there and where it ends (just after its
// last value line, or after its header). A key given again further on is not this one.
struct Section {
    bool found = false;
    qsizetype end = 0;
};

// Finds the key of `path` and shows `visit` each of its value lines, in order.
template <typename Visit> Section scanSection(QByteArrayView bytes, const Wanted& path, Visit visit) {
    Section section;
    qsizetype begin = 0;
    while (begin < bytes.size()) {
        const char* newline = static_cast<const char*>(
            std::memchr(bytes.data() + begin, '\n', std::size_t(bytes.size() - begin)));
        const qsizetype end = newline != nullptr ? newline - bytes.data() : bytes.size();
        const qsizetype next = newline != nullptr ? end + 1 : end;
        QByteArrayView line = bytes.sliced(begin, end - begin);
        const bool crlf = line.endsWith('\r');
        if (crlf)
            line.chop(1);
        if (line.startsWith('[') && line.endsWith(']') && line.size() > 2) {
            if (section.found)
                break;
            section.found = matches(line.sliced(1, line.size() - 2), path, false);
            section.end = next;
        } else if (section.found) {
            if (const qsizetype eq = nameEnd(line); eq > 0) {
                visit(ValueLine{begin, next, line.first(eq), line.sliced(eq + 1), crlf});
                section.end = next;
            }
        }
        begin = next;
    }
    return section;
}

// The last line of `name` under `path`: the one that holds its text.
std::optional<ValueLine> findValue(QByteArrayView bytes, const QString& path, const QString& name) {
    const Wanted wanted(name);
    std::optional<ValueLine> found;
    scanSection(bytes, Wanted(path), [&](const ValueLine& v) {
        if (matches(v.name, wanted, true))
            found = v;
    });
    return found;
}

QByteArray valueLine(const QString& name, const QString& text) {
    return escape(name, true).toUtf8() + '=' + escape(text, false).toUtf8();
}

// `bytes` with `values` set under `path` (only the missing ones when `onlyMissing`); none when
// nothing changes. A value stored more than once takes the first line of its name, the others go.
std::optional<QByteArray> withValues(const QByteArray& bytes, const QString& path,
                                     const std::vector<SettingsStore::Value>& values, bool onlyMissing) {
    std::vector<Wanted> wanted;
    for (const SettingsStore::Value& v : values)
        wanted.emplace_back(v.name);
    std::vector<std::vector<ValueLine>> lines(values.size());
    const Section section = scanSection(bytes, Wanted(path), [&](const ValueLine& v) {
        for (std::size_t i = 0; i < wanted.size(); ++i) {
            if (matches(v.name, wanted[i], true)) {
                lines[i].push_back(v);
                return;
            }
        }
    });
    struct Edit {
        qsizetype begin;
        qsizetype end;
        QByteArray replacement;
    };
    std::vector<Edit> edits;
    QByteArray added;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const auto& [name, text] = values[i];
        if (lines[i].empty()) {
            added += valueLine(name, text) + '\n';
            continue;
        }
        if (onlyMissing)
            continue;
        for (const ValueLine& v : lines[i])
            edits.push_back(
                {v.begin, v.next,
                 &v == &lines[i].front() ? valueLine(name, text) + (v.crlf ? "\r\n" : "\n") : QByteArray()});
    }
    if (edits.empty() && added.isEmpty())
        return std::nullopt;
    if (!added.isEmpty()) {
        const qsizetype at = section.found ? section.end : bytes.size();
        QByteArray insert = at == bytes.size() && !bytes.isEmpty() && !bytes.endsWith('\n') ? "\n" : "";
        insert += section.found ? added : '[' + path.toUtf8() + "]\n" + added + '\n';
        edits.push_back({at, at, insert});
    }
    std::stable_sort(edits.begin(), edits.end(),
                     [](const Edit& a, const Edit& b) { return a.begin < b.begin; });
    // The whole file in one pass into one buffer of its exact size: the kept bytes are copied once.
    qsizetype size = bytes.size();
    for (const Edit& edit : edits)
        size += edit.replacement.size() - (edit.end - edit.begin);
    QByteArray out(size, Qt::Uninitialized);
    char* to = out.data();
    const auto put = [&to](QByteArrayView piece) {
        if (!piece.isEmpty())
            to = std::copy(piece.begin(), piece.end(), to);
    };
    qsizetype kept = 0;
    for (const Edit& edit : edits) {
        put(QByteArrayView(bytes).sliced(kept, edit.begin - kept));
        put(edit.replacement);
        kept = edit.end;
    }
    put(QByteArrayView(bytes).sliced(kept));
    return out;
}

QString normalisedPath(QString path) {
    while (path.endsWith(u'\\'))
        path.chop(1);
    return path;
}

QString reason(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

// The file's bytes, or why they cannot be had (then the bytes kept in memory instead).
struct SettingsStore::Contents {
    QByteArray bytes;
    std::optional<QString> failure;
};

QString SettingsStore::defaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/glanzer/registry.ini");
}

SettingsStore::SettingsStore()
    : m_filePath(defaultFilePath()) {}

SettingsStore::SettingsStore(QString filePath, qint64 readBound)
    : m_filePath(std::move(filePath))
    , m_readBound(readBound) {}

SettingsStore::Contents SettingsStore::load() const {
    const auto failed = [this](int error) { return Contents{*m_inMemory, reason(error)}; };
    // Without O_NONBLOCK, opening a FIFO blocks until someone opens it for writing.
    const int fd = ::open(QFile::encodeName(m_filePath).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR ? Contents{} : failed(errno);
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    if (info.st_size > m_readBound) {
        ::close(fd);
        return failed(EFBIG);
    }
    // The size is only a hint: the file may grow while it is read, or (in /proc) claim none.
    QByteArray bytes;
    bytes.resize(qsizetype(std::max<off_t>(info.st_size, 4096)) + 1);
    qsizetype size = 0;
    for (;;) {
        if (size == bytes.size())
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, m_readBound + 1));
        const ssize_t got = ::read(fd, bytes.data() + size, std::size_t(bytes.size() - size));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            return failed(error);
        }
        size += got;
        if (got == 0)
            break;
        if (size > m_readBound) {
            ::close(fd);
            return failed(EFBIG);
        }
    }
    ::close(fd);
    bytes.truncate(size);
    return {std::move(bytes), std::nullopt};
}

std::optional<QString> SettingsStore::readFailure() const {
    return load().failure;
}

bool SettingsStore::contains(const QString& name) const {
    if (name.isEmpty())
        return false;
    return findValue(load().bytes, normalisedPath(m_keyPath), name).has_value();
}

QString SettingsStore::read(const QString& name) const {
    if (name.isEmpty())
        return {};
    const Contents contents = load();
    const std::optional<ValueLine> value = findValue(contents.bytes, normalisedPath(m_keyPath), name);
    return value ? unescape(QString::fromUtf8(value->text)) : QString();
}

bool SettingsStore::write(const QString& name, const QString& text) {
    return change({{name, text}}, false);
}

bool SettingsStore::writeMissing(const std::vector<Value>& values) {
    return change(values, true);
}

bool SettingsStore::change(const std::vector<Value>& values, bool onlyMissing) {
    const Contents contents = load();
    std::optional<QByteArray> changed =
        withValues(contents.bytes, normalisedPath(m_keyPath), values, onlyMissing);
    if (contents.failure) {
        if (changed)
            *m_inMemory = std::move(*changed);
        return false;
    }
    if (!changed)
        return true;
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Written whole to a temporary file and renamed only once every byte is in: a crash or a
    // full disk leaves the old file as it was.
    AtomicFile file(m_filePath);
    return file.open() && file.write(changed->constData(), std::size_t(changed->size())) && file.commit();
}

} // namespace glanzer
