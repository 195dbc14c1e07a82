#pragma once

#include <QByteArray>
#include <QString>

// Texts leave the program as single bytes of the Windows-1252 code page, the ANSI code
// page of the French systems the mail format was made for.
namespace Windows1252 {

// One byte per character; a character the code page cannot hold becomes '?'.
QByteArray fromText(QStringView text);

// One character per byte, the inverse of fromText for the bytes it produces.
QString toText(QByteArrayView bytes);

} // namespace Windows1252
