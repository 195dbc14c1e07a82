#pragma once

#include "output/save_format.h"

#include <QString>

#include <optional>

namespace glanzer {

// The format a file name asks for by its extension, in any case: .png, .jpg or .jpeg, .gif,
// .bmp. None for any other name.
std::optional<SaveFormat> formatForFileName(const QString& path);

} // namespace glanzer
