#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>

namespace glanzer {

// A file written under a temporary name in its target's folder and put in place by one
// rename once it is complete: nobody ever sees a half-written target, and a failure leaves
// whatever was there before untouched.
//
// A target that is a symbolic link is followed: the file it points to is replaced (or made)
// and the link is left as it was. An existing file we may not write is refused with EACCES,
// though the folder would allow replacing it.
//
// A file that replaces another keeps the other's permission bits; with `KeepTimes` it also
// takes its access and modification times. A new file gets the usual 0666 less the umask.
// Not committing (an error, or destruction) removes the temporary file.
class AtomicFile {
public:
    enum class Times { New, KeepReplaced };

    explicit AtomicFile(QString target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file. False when the target is a folder, a file we may not write,
    // or the folder refuses it.
    bool open();
    // Appends `size` bytes. False on failure (disk full…); the file can then only be discarded.
    bool write(const void* data, std::size_t size);
    // Closes the temporary file and renames it over the target. False when any step fails;
    // the target is then as it was.
    bool commit(Times times = Times::New);

    const QString& target() const { return m_target; }
    // The system's error number and its text for the last failure (0 and empty when none).
    int error() const { return m_error; }
    QString errorString() const;

private:
    bool fail(int error);
    void discard();

    QString m_target;
    QByteArray m_path; // the file written: the target with its links followed
    QString m_tempPath;
    int m_fd = -1;
    int m_error = 0;
};

} // namespace glanzer
