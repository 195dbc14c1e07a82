/*
 * Decodes language-file bytes. A hand-written UTF-8 check decides the path: valid input goes
 * through Qt's UTF-8 decoder, and anything else is read as Windows-1252. The check walks one
 * sequence at a time, testing the lead byte's range, a tighter range for the second byte and
 * 0x80–0xBF for the bytes after it.
 */
#include "lang/text_decoding.h"

#include "lang/windows1252.h"

#include <QStringDecoder>

namespace glanzer {

namespace Lang {

bool isValidUtf8(QByteArrayView bytes) {
    // RFC 3629: no overlong forms, no surrogates, nothing above U+10FFFF, no sequence cut short.
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // low and high bound the second byte only; the leads E0, ED, F0 and F4 narrow them.
        int length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            // For example E0 80 80 would spell U+0000 in three bytes, so after E0 the second byte
            // must be at least A0.
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
        } else {
            // Stray continuation bytes 80–BF, the leads C0 and C1, and F5 and above all end the
            // check here.
            return false;
        }
        // A sequence cut off by the end of input fails before any byte past the end is read.
        if (size - i < length)
            return false;
        const auto second = static_cast<unsigned char>(bytes[i + 1]);
        if (second < low || second > high)
            return false;
        for (int k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if (next < 0x80 || next > 0xBF)
                return false;
        }
        i += length;
    }
    return true;
}

QString decodeLanguageFile(QByteArrayView bytes) {
    if (!isValidUtf8(bytes))
        return Windows1252::decode(bytes);
    // The decoder drops one leading byte-order mark; QString::fromUtf8 would drop a second one,
    // which is text.
    return QStringDecoder(QStringDecoder::Utf8)(bytes);
}

} // namespace Lang

} // namespace glanzer
