#pragma once

#include <QByteArrayView>
#include <QString>

namespace glanzer {

// Turning the bytes of a language file into text.
namespace Lang {

// True when `bytes` is well-formed UTF-8 (a leading byte-order mark included).
bool isValidUtf8(QByteArrayView bytes);

// The text of a language file: UTF-8 when the bytes are valid UTF-8 (its byte-order mark
// dropped), Windows-1252 otherwise. Linux editors write UTF-8; files saved on Windows in its
// ANSI code page are Windows-1252, and accented text in that form is practically never valid UTF-8.
QString decodeLanguageFile(QByteArrayView bytes);

} // namespace Lang

} // namespace glanzer
