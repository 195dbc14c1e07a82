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
//
// With `SpecialFiles::WriteInto` (a picture or a message the user names), a target that already
// exists as a FIFO or a character device is written into directly, as a shell's redirection
// would: replacing it would leave its reader with nothing (and, as root, put a file in the place
// of /dev/null). A FIFO nobody reads from is refused rather than waited on. Any other target
// that is not a regular file (a socket, a block device) is refused. With `SpecialFiles::Replace`
// (a file of the program's own), whatever is there but a folder is replaced.
class AtomicFile {
public:
    enum class Times { New, KeepReplaced };
    enum class SpecialFiles { Replace, WriteInto };

    explicit AtomicFile(QString target, SpecialFiles special = SpecialFiles::Replace);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Creates the temporary file, or opens the FIFO or device. False when the target is a folder,
    // a file we may not write, another kind of special file, a FIFO with no reader, or the
    // folder refuses it.
    bool open();
    // Whether the target can be written, as far as can be told without touching it: a FIFO or a
    // device is not opened (its reader would see an end), a temporary file is made and removed.
    bool check();
    // Appends `size` bytes. False on failure (disk full…); the file can then only be discarded.
    bool write(const void* data, std::size_t size);
    // Closes the temporary file and renames it over the target. False when any step fails;
    // the target is then as it was (a FIFO or a device keeps what was written into it).
    bool commit(Times times = Times::New);

    const QString& target() const { return m_target; }
    // The system's error number and its text for the last failure (0 and empty when none).
    int error() const { return m_error; }
    QString errorString() const;

private:
    // What the target is, once its links are followed: false and the failure set when it may
    // not be written at all.
    bool examine();
    bool openInPlace();
    bool fail(int error, const char* reason = nullptr);
    void discard();

    QString m_target;
    SpecialFiles m_special;
    QByteArray m_path; // the file written: the target with its links followed
    QString m_tempPath;
    int m_fd = -1;
    int m_error = 0;
    const char* m_reason = nullptr; // said in place of the system's text for m_error
    bool m_inPlace = false;         // a FIFO or a character device, written into directly
};

} // namespace glanzer
