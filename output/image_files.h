#pragma once

#include <QString>

class cDIBSection;

// Writers for the formats the capture is saved in. Each writes under a temporary name and
// renames over `path` once complete, so a failure leaves no partial file at `path` and any
// file already there as it was; a replaced file's permission bits are kept.
//
// Each returns why the file could not be written, in the system's words; empty when it was.

// An uncompressed 24-bit Windows bitmap: the DIB's own bytes behind the two headers.
[[nodiscard]] QString writeBmpFile(const cDIBSection& dib, const QString& path);

// A GIF of the same picture. With at most 256 colours it holds them exactly; with more, a
// palette is built for the picture by libimagequant and pixels map to their nearest entry,
// without dithering so text and edges stay clean.
[[nodiscard]] QString writeGifFile(const cDIBSection& dib, const QString& path);
