#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace glanzer {

// The Windows-1252 code page, the ANSI code page of the French systems whose files and mail
// format the program keeps: single bytes, 0x80–0x9F through the code page's table (its five
// unassigned bytes are the C1 controls of the same value, as Windows maps them), the rest Latin-1.
namespace Windows1252 {

// One byte per character; a character the code page cannot hold becomes '?', and so does a
// character outside the basic plane (one '?' for its surrogate pair).
QByteArray encode(QStringView text);

// One character per byte; the inverse of encode for the bytes it produces.
QString decode(QByteArrayView bytes);

} // namespace Windows1252

} // namespace glanzer
