#include "mail/base64.h"

#include "io/large_buffer.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

namespace glanzer {

namespace Base64 {

namespace {

constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr qsizetype lineChars = 40;
constexpr qsizetype lineBytes = 30; // 40 characters of 6 bits

// Two output characters for every 12-bit value: halves the table look-ups of the hot loop.
struct PairTable {
    std::array<uint16_t, 4096> pairs{};
    constexpr PairTable() {
        for (size_t i = 0; i < pairs.size(); ++i) {
            // Stored so that copying the two bytes puts the first character first.
            const auto first = uint16_t(static_cast<unsigned char>(alphabet[i >> 6]));
            const auto second = uint16_t(static_cast<unsigned char>(alphabet[i & 63]));
            pairs[i] = std::endian::native == std::endian::little ? uint16_t(first | second << 8)
                                                                  : uint16_t(first << 8 | second);
        }
    }
};
constexpr PairTable table;

inline char* encodeGroup(const unsigned char* in, char* out) {
    const uint32_t v = (uint32_t(in[0]) << 16) | (uint32_t(in[1]) << 8) | in[2];
    const uint32_t chars = uint32_t(table.pairs[v >> 12]) | uint32_t(table.pairs[v & 0xFFF]) << 16;
    std::memcpy(out, &chars, 4);
    return out + 4;
}

// Six bytes to eight characters with one load and one store. Reads eight bytes.
inline char* encodeTwoGroups(const unsigned char* in, char* out) {
    uint64_t word;
    std::memcpy(&word, in, 8);
    if constexpr (std::endian::native == std::endian::little)
        word = __builtin_bswap64(word);
    const uint64_t chars =
        uint64_t(table.pairs[(word >> 52) & 0xFFF]) | uint64_t(table.pairs[(word >> 40) & 0xFFF]) << 16 |
        uint64_t(table.pairs[(word >> 28) & 0xFFF]) << 32 | uint64_t(table.pairs[(word >> 16) & 0xFFF]) << 48;
    std::memcpy(out, &chars, 8);
    return out + 8;
}

} // namespace

QByteArray EncodeBase64(QByteArrayView bytes) {
    QByteArray out;
    AppendBase64(out, bytes);
    return out;
}

void AppendBase64(QByteArray& out, QByteArrayView bytes) {
    const qsizetype length = bytes.size();
    const qsizetype remainder = length % 3;
    const qsizetype dataChars = length / 3 * 4 + (remainder == 0 ? 0 : remainder + 1);
    const qsizetype pads = remainder == 0 ? 0 : 3 - remainder;
    const qsizetype start = out.size();
    LargeBuffer::reserve(out, start + dataChars + dataChars / lineChars * 2 + pads);
    out.resize(start + dataChars + dataChars / lineChars * 2 + pads);

    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* const end = in + length;
    char* o = out.data() + start;

    // Whole lines: 30 bytes give exactly 40 characters and a line break. The wide steps read
    // two bytes past the line, so the last line, which may end the input, goes group by group.
    for (qsizetype lines = length / lineBytes; lines > 0; --lines) {
        if (end - in >= lineBytes + 2) {
            for (int g = 0; g < 5; ++g, in += 6)
                o = encodeTwoGroups(in, o);
        } else {
            for (int g = 0; g < 10; ++g, in += 3)
                o = encodeGroup(in, o);
        }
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
}

} // namespace Base64

} // namespace glanzer
