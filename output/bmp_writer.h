#pragma once

#include <QString>

namespace glanzer {

class DibImage;

namespace BmpWriter {

// Writes `image` as an uncompressed 24-bit Windows bitmap: its own bytes behind the two
// headers. The file is written under a temporary name and renamed over `path` once complete,
// so a failure leaves no partial file at `path` and any file already there as it was; a
// replaced file's permission bits are kept.
//
// Returns why the file could not be written, in the system's words; empty when it was.
[[nodiscard]] QString write(const DibImage& image, const QString& path);

} // namespace BmpWriter

} // namespace glanzer
