#pragma once

#include <QString>

#include <stdexcept>

namespace glanzer {

class DibImage;

namespace JpegWriter {

// What write() raises: the system's or the encoder's own words, for a message a user can act on.
class Error : public std::runtime_error {
public:
    explicit Error(QString reason);
    const QString& reason() const noexcept { return m_reason; }

private:
    QString m_reason;
};

// Writes `image` as a baseline JFIF file of three components at `quality` (1-100), encoding
// its bottom-up blue-green-red buffer in place.
//
// The file is written under a temporary name in the same folder and renamed over `path`
// when complete; a file it replaces passes on its access and modification times and its
// permission bits. On failure nothing at `path` changes and Error is raised with the encoder's
// words when encoding fails, the system's when the file cannot be written. An empty `image`
// fails in the encoder.
void write(const DibImage& image, const QString& path, int quality);

} // namespace JpegWriter

} // namespace glanzer
