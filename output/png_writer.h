#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstddef>
#include <functional>

namespace glanzer {

namespace PngWriter {

// Where encoded bytes go, in order: returns empty when they were taken, else the reason they
// were not (which ends the encoding).
using Sink = std::function<QString(const void* data, std::size_t size)>;

// Encodes `picture` as an 8-bit RGB PNG (any alpha is dropped), row by row into `sink`: no
// second copy of the picture is made. Returns empty when every byte reached the sink, else
// the sink's or the encoder's reason.
[[nodiscard]] QString encode(const QImage& picture, const Sink& sink);

// The whole PNG file in memory; empty when it could not be made.
QByteArray toBytes(const QImage& picture);

// Writes `picture` as a PNG file. The file is written under a temporary name and renamed over
// `path` once complete, so a failure leaves no partial file at `path` and any file already
// there as it was; a replaced file's permission bits are kept.
//
// Returns why the file could not be written, in the system's words; empty when it was.
[[nodiscard]] QString write(const QImage& picture, const QString& path);

} // namespace PngWriter

} // namespace glanzer
