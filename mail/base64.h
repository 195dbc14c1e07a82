#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace glanzer {

namespace Base64 {

// RFC 2045 Base64 with this program's own line structure: CR LF after every 40th data
// character counted over the whole output (so an output of a multiple of 40 data characters
// ends with CR LF), and the "=" padding straight after the last data character, uncounted.
// An empty input gives an empty output. The output is sized once, before encoding.
QByteArray EncodeBase64(QByteArrayView bytes);

// The same text appended to `out`, which grows once by the encoding's exact length.
void AppendBase64(QByteArray& out, QByteArrayView bytes);

} // namespace Base64

} // namespace glanzer
