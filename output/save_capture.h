#pragma once

#include "output/save_format.h"

#include <QImage>
#include <QString>

#include <optional>

namespace glanzer {

// Where the GIF goes, always beside `path`: a ".bmp" or ".gif" suffix, in any case, is
// replaced by ".gif" (so "x.bmp" and "x.gif" give "x.gif"); any other name has ".gif"
// appended ("Sans_Nom" gives "Sans_Nom.gif").
QString gifPathFor(const QString& path);

// Writes `capture` to `path` in the format of filter entry `filterIndex`: 1 BMP, 2 the BMP
// at `path` then a GIF at gifPathFor(path), 3 JPEG, 4 PNG. The path is used as it
// is; no extension is added. A null capture or another index writes nothing. Returns the
// first write that failed.
std::optional<SaveFailure> saveCapture(const QImage& capture, const QString& path, int filterIndex);

} // namespace glanzer
