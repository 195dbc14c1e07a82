#pragma once

#include <QImage>
#include <QString>

#include <initializer_list>
#include <optional>

namespace glanzer {

// The file formats a picture is written in.
enum class SaveFormat { Bmp, Gif, Jpeg, Png };

// The quality of every JPEG file written: a file to keep and a mail attachment alike.
inline constexpr int jpegQuality = 90;

// A file that could not be written, and the system's or the encoder's reason.
struct SaveFailure {
    QString file;
    QString reason;
};

// One file to write: where, and in which format.
struct SaveTarget {
    QString path;
    SaveFormat format;
};

// Writes `picture` to each target in turn. Each file is written under a temporary name and
// renamed over its path once complete, so a failure leaves no partial file and any file already
// there as it was; an existing FIFO or character device is written into directly, and another
// special file refused. Stops at the first failure and returns it; a null picture fails at the
// first target.
std::optional<SaveFailure> writePicture(const QImage& picture, std::initializer_list<SaveTarget> targets);

// Writes `picture` to `path` in `format`, as above.
std::optional<SaveFailure> writePicture(const QImage& picture, const QString& path, SaveFormat format);

} // namespace glanzer
