#pragma once

#include <QString>

namespace glanzer {

class DibImage;

namespace GifWriter {

// Writes `image` as a GIF. With at most 256 colours it holds them exactly; with more, a
// palette is built for the picture by libimagequant and pixels map to their nearest entry,
// without dithering so text and edges stay clean.
//
// The file is written under a temporary name and renamed over `path` once complete, so a
// failure leaves no partial file at `path` and any file already there as it was; a replaced
// file's permission bits are kept.
//
// Returns why the file could not be written, in the system's words; empty when it was.
[[nodiscard]] QString write(const DibImage& image, const QString& path);

} // namespace GifWriter

} // namespace glanzer
