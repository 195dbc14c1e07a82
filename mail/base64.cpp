#include "mail/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype lineChars = 40;
constexpr qsizetype lineBytes = 30; // 40 characters of 6 bits

// Two output characters for every 12-bit value: halves the table look-ups of the hot loop.
struct PairTable {
    std::array<std::array<char, 2>, 4096> pairs{};
    constexpr PairTable() {
        for (size_t i = 0; i < pairs.size(); ++i)
            pairs[i] = {alphabet[i >> 6], alphabet[i & 63]};
    }
};
constexpr PairTable table;

inline char* encodeGroup(const unsigned char* in, char* out) {
    const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    std::memcpy(out, table.pairs[v >> 12].data(), 2);
    std::memcpy(out + 2, table.pairs[v & 0xFFF].data(), 2);
    return out + 4;
}

} // namespace

QByteArray EncodeBase64(QByteArrayView bytes) {
    const qsizetype length = bytes.size();
    const qsizetype remainder = length % 3;
    const qsizetype dataChars = length / 3 * 4 + (remainder == 0 ? 0 : remainder + 1);
    const qsizetype pads = remainder == 0 ? 0 : 3 - remainder;
    QByteArray out(dataChars + dataChars / lineChars * 2 + pads, Qt::Uninitialized);

    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = in + length;
    char* o = out.data();

    // Whole lines: 30 bytes give exactly 40 characters and a line break.
    for (qsizetype lines = length / lineBytes; lines > 0; --lines) {
        for (int g = 0; g < 10; ++g, in += 3)
            o = encodeGroup(in, o);
        *o++ = '\r';
        *o++ = '\n';
    }
    // The last, shorter line: whole groups, then the final one or two bytes.
    for (; end - in >= 3; in += 3)
        o = encodeGroup(in, o);
    if (remainder != 0) {
        const uint32_t v = (uint32_t(in[0]) << 16) | (remainder == 2 ? uint32_t(in[1]) << 8 : 0);
        *o++ = alphabet[v >> 18];
        *o++ = alphabet[(v >> 12) & 63];
        if (remainder == 2)
            *o++ = alphabet[(v >> 6) & 63];
        *o++ = '=';
        if (remainder == 1)
            *o++ = '=';
    }
    return out;
}

} // namespace Base64
