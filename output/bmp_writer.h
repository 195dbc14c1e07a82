#pragma once

#include <QString>

class QImage;

namespace glanzer {

class DibImage;

// Writes a picture as an uncompressed 24-bit Windows bitmap: the two headers, then the rows
// bottom row first. The file is written under a temporary name and renamed over `path` once
// complete, so a failure leaves no partial file at `path` and any file already there as it was;
// a replaced file's permission bits are kept.
//
// Each returns why the file could not be written, in the system's words; empty when it was.
namespace BmpWriter {

// The picture's rows converted a few at a time into one small buffer and written from it: no
// copy of the whole picture is made.
[[nodiscard]] QString write(const QImage& picture, const QString& path);

// The DIB's own bytes behind the headers.
[[nodiscard]] QString write(const DibImage& image, const QString& path);

} // namespace BmpWriter

} // namespace glanzer
