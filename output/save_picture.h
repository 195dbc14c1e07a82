#pragma once

#include "output/save_capture.h"

#include <QImage>
#include <QString>

#include <optional>

// The formats a picture can be saved in, each in a file of its own.
enum class PictureFormat { Png, Jpeg, Gif, Bmp };

// The format a file name asks for by its extension, in any case: .png, .jpg or .jpeg, .gif,
// .bmp. None for any other name.
std::optional<PictureFormat> formatForFileName(const QString& path);

// Writes `picture` to `path` in `format` (JPEG at quality 90), under a temporary name renamed
// over `path` once complete. Returns the failure, if any; nothing is then left at `path`.
std::optional<SaveFailure> savePicture(const QImage& picture, const QString& path, PictureFormat format);
