#pragma once

#include <QString>

// The settings store, reached by key paths as the stored file names them: select a key by its full path
// ("HKEY_LOCAL_MACHINE\software\Glanzer\Glanzer"), then read and write text values by name.
//
// Backed by one INI file, `$XDG_CONFIG_HOME/glanzer/registry.ini` (default
// `~/.config/glanzer/registry.ini`): a section per key path, value names as spelled, UTF-8.
// Every operation reads the file anew and every change is written at once, so a second
// process, or the next start, sees it. Key paths and value names match case-insensitively,
// as the registry does.
//
// Nothing here fails loudly: a missing, unreadable or corrupt file reads as empty (the lines
// that can be understood are kept), as does anything in its place that is not a regular file
// (a FIFO, a device). A write that cannot be done returns false and leaves the file as it
// was. A file reached through a link is written where the link points.
class SettingsStore {
public:
    // The file used by default, from XDG_CONFIG_HOME or HOME.
    static QString defaultFilePath();

    SettingsStore();
    explicit SettingsStore(QString filePath);

    void setKeyPath(const QString& path) { m_keyPath = path; }
    const QString& keyPath() const { return m_keyPath; }
    const QString& filePath() const { return m_filePath; }

    // True when the value exists under the current key (false when the key itself is missing).
    bool contains(const QString& name) const;
    // Creates `sub` under the current key; an existing key is left as it is.
    bool createKey(const QString& sub);
    // Stores `text` under `name` in the current key, creating the key and the value when missing.
    bool write(const QString& name, const QString& text);
    // The text stored under `name`; empty when there is none.
    QString read(const QString& name) const;

private:
    QString m_filePath;
    QString m_keyPath;
};
