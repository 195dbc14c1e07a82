// Windows-1252 against Qt's decoder of the code page: any bytes decode as Qt decodes them and
// encode back to themselves; any text encodes one byte per character, each the code page's
// byte for it, or '?' when the code page has none.
#include "fuzz_support.h"

#include "lang/windows1252.h"

#include <QHash>
#include <QStringDecoder>

using namespace glanzer;

namespace {

// Each character of the code page and its byte, from Qt's decoder.
QHash<char32_t, char> codePage() {
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    QStringDecoder decoder("windows-1252");
    require(decoder.isValid(), "Qt has a Windows-1252 decoder");
    const QString decoded = decoder(all);
    require(decoded.size() == 256, "Qt decodes each byte to one character");
    QHash<char32_t, char> bytes;
    for (int b = 0; b < 256; ++b)
        bytes.insert(decoded[b].unicode(), char(b));
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QHash<char32_t, char> bytesOf = codePage();
    const QByteArrayView bytes(data, qsizetype(size));

    QStringDecoder qtDecoder("windows-1252");
    const QString decoded = Windows1252::decode(bytes);
    require(decoded == qtDecoder(bytes), "bytes decode as Qt's Windows-1252 decoder reads them");
    require(Windows1252::encode(decoded) == bytes, "decoded bytes encode back to themselves");

    // The same bytes as UTF-16, lone surrogates and all: any text a QString can hold.
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    const QByteArray encoded = Windows1252::encode(text);
    const QList<uint> characters = text.toUcs4();
    require(encoded.size() == characters.size(), "one byte per character, a surrogate pair counting one");
    for (qsizetype i = 0; i < characters.size(); ++i)
        require(encoded[i] == bytesOf.value(characters[i], '?'),
                "each character is the code page's byte, or '?'");
    return 0;
}
