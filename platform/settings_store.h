#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace glanzer {

// The settings store, reached by key paths as the stored file names them: select a key by its full path
// ("HKEY_LOCAL_MACHINE\software\Glanzer\Glanzer"), then read and write text values by name.
//
// Backed by one INI file, `$XDG_CONFIG_HOME/glanzer/registry.ini` (default
// `~/.config/glanzer/registry.ini`): a section per key path, value names as spelled, UTF-8.
// Every operation reads the file anew, whole, and every change is written at once, so a second
// process, or the next start, sees it. Key paths and value names match case-insensitively,
// as the registry does.
//
// A change rewrites only the lines of the values it changes: every other line, whatever its
// bytes (text in another encoding, lines not understood), is written back as it was.
//
// A missing file, or anything in its place that is not a regular file (a FIFO, a device), reads
// as empty and the first write makes the file. A file that exists but cannot be read whole (larger
// than the read bound, refused, an I/O error) is never written: while it stays so, values are
// read and written in memory only, shared by every copy of this store, and writes return false.
// A write that cannot be done returns false and leaves the file as it was. A file reached through
// a link is written where the link points.
class SettingsStore {
public:
    // Far beyond any settings file a person or a program of ours makes.
    static constexpr qint64 defaultReadBound = 64 * 1024 * 1024;

    // The file used by default, from XDG_CONFIG_HOME or HOME.
    static QString defaultFilePath();

    struct Value {
        QString name;
        QString text;
    };

    SettingsStore();
    explicit SettingsStore(QString filePath, qint64 readBound = defaultReadBound);

    void setKeyPath(const QString& path) { m_keyPath = path; }
    const QString& keyPath() const { return m_keyPath; }
    const QString& filePath() const { return m_filePath; }

    // Why the file cannot be read whole now (the C library's text); none when it can or is missing.
    std::optional<QString> readFailure() const;

    // True when the value exists under the current key (false when the key itself is missing).
    bool contains(const QString& name) const;
    // Stores `text` under `name` in the current key, creating the key and the value when missing.
    bool write(const QString& name, const QString& text);
    // Stores, in one write, each of `values` whose name the current key lacks; values already
    // there keep their text. Nothing is written when none is missing. The names differ.
    bool writeMissing(const std::vector<Value>& values);
    // The text stored under `name`; empty when there is none.
    QString read(const QString& name) const;

private:
    struct Contents;
    Contents load() const;
    bool change(const std::vector<Value>& values, bool onlyMissing);

    QString m_filePath;
    QString m_keyPath;
    qint64 m_readBound = defaultReadBound;
    // What is kept instead of the file while it cannot be read.
    std::shared_ptr<QByteArray> m_inMemory = std::make_shared<QByteArray>();
};

} // namespace glanzer
