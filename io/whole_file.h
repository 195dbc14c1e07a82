#pragma once

#include <QByteArray>
#include <QString>

namespace glanzer {

namespace WholeFile {

// The whole content of the file at `path`, read with a single read into a buffer of the
// file's size. Empty when the file cannot be opened or read, or holds no byte.
QByteArray read(const QString& path);

} // namespace WholeFile

} // namespace glanzer
