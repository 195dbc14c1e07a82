/*
 * Saves a cDIBSection as a BMP or a GIF file. The BMP path writes the two headers, little-endian,
 * ahead of the DIB's own pixel bytes. The GIF path first tries an exact palette. Once a 257th
 * colour turns up, libimagequant builds a palette instead, reading the DIB row by row through
 * liqRow, and maps every pixel to it without dithering. encodeGif then builds the whole GIF stream
 * in memory. Both formats reach disk through writeAll. rowPixels turns top-down row numbers into
 * the DIB's bottom-up storage for every reader.
 */
#include "output/image_files.h"

#include "output/dib_section.h"
#include "platform/atomic_file.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The header bytes go before the body, and the file is committed only after both writes succeed.
// The first failure of open, either write or commit returns the file's error text. The GIF writer
// passes an empty head.
QString writeAll(const QString& path, const std::vector<unsigned char>& head, const unsigned char* body,
                 std::size_t bodySize) {
    AtomicFile file(path);
    if (!file.open() || !file.write(head.data(), head.size()) || !file.write(body, bodySize) ||
        !file.commit())
        return file.errorString();
    return {};
}

QString outOfMemory() {
    return QString::fromLocal8Bit(std::strerror(ENOMEM));
}

// Low byte first, so 0x0136 becomes 0x36, 0x01.
void put16(std::vector<unsigned char>& out, std::uint32_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// Low half first, so the 54-byte pixel offset becomes 36 00 00 00.
void put32(std::vector<unsigned char>& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// The picture as palette indexes, top row first, with its palette.
struct IndexedPicture {
    std::vector<unsigned char> indexes;
    std::vector<GifColorType> palette;
};

// For a DIB 100 rows high, y = 0 addresses stored row 99, at 99 × the padded row pitch.
const unsigned char* rowPixels(const cDIBSection& dib, int y) {
    // y counts from the top; the DIB stores the bottom row first.
    return dib.DIBSectionBitsPtr() + static_cast<std::size_t>(dib.Height() - 1 - y) * dib.BytesPerScanLine();
}

// The exact palette when the picture has at most 256 colours; false as soon as a 257th shows.
bool indexExactly(const cDIBSection& dib, IndexedPicture& out) {
    // Open addressing over 512 slots keeps the table at most half full.
    constexpr std::uint32_t empty = 0xFFFFFFFF;
    // The marker 0xFFFFFFFF cannot equal a colour, because colours use only the low 24 bits. At
    // most 256 of the 512 slots ever fill, so the probe loop always reaches a match or a free
    // slot.
    std::array<std::uint32_t, 512> keys;
    std::array<unsigned char, 512> values{};
    keys.fill(empty);
    // On a false return, palette and indexes hold a partial result. indexQuantised clears and
    // resizes both before writing them again.
    out.palette.clear();

    const int width = dib.Width();
    const int height = dib.Height();
    out.indexes.resize(static_cast<std::size_t>(width) * height);
    // lastColour starts at the empty marker, so the first pixel always takes the lookup.
    std::uint32_t lastColour = empty;
    unsigned char lastIndex = 0;
    unsigned char* index = out.indexes.data();
    for (int y = 0; y < height; ++y) {
        const unsigned char* p = rowPixels(dib, y);
        for (int x = 0; x < width; ++x, p += 3) {
            // The DIB stores blue, green, red, so blue lands in the low byte.
            const std::uint32_t colour = p[0] | p[1] << 8 | p[2] << 16;
            if (colour != lastColour) { // screens are mostly runs of one colour
                // Shifting the 32-bit product right by 23 leaves 9 bits, which is exactly the
                // 512-slot range.
                std::uint32_t slot = (colour * 2654435761u) >> 23;
                while (keys[slot] != colour && keys[slot] != empty)
                    slot = (slot + 1) & 511;
                if (keys[slot] == empty) {
                    if (out.palette.size() == 256)
                        return false;
                    keys[slot] = colour;
                    values[slot] = static_cast<unsigned char>(out.palette.size());
                    // GIF palette entries run red, green, blue, which is the reverse of the DIB's
                    // byte order.
                    out.palette.push_back({p[2], p[1], p[0]});
                }
                lastColour = colour;
                lastIndex = values[slot];
            }
            *index++ = lastIndex;
        }
    }
    return true;
}

struct LiqAttrDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqImageDeleter {
    void operator()(liq_image* image) const { liq_image_destroy(image); }
};
struct LiqResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// libimagequant reads the DIB a row at a time, so no RGBA copy of the picture is made.
void liqRow(liq_color rowOut[], int row, int width, void* user) {
    // Each stored BGR pixel becomes an opaque RGBA colour.
    const unsigned char* p = rowPixels(*static_cast<const cDIBSection*>(user), row);
    for (int x = 0; x < width; ++x, p += 3)
        rowOut[x] = {p[2], p[1], p[0], 255};
}

// A palette built for the picture, pixels mapped to it without dithering. Empty on failure.
QString indexQuantised(const cDIBSection& dib, IndexedPicture& out) {
    const std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
    if (!attr)
        return outOfMemory();
    // Speed 6 keeps K-means refinement at a fraction of the default's time; screenshots
    // lose well under a decibel.
    liq_set_speed(attr.get(), 6);
    liq_set_max_colors(attr.get(), 256);
    // The callback's user pointer is non-const, but liqRow only reads through it.
    const std::unique_ptr<liq_image, LiqImageDeleter> image(liq_image_create_custom(
        attr.get(), liqRow, const_cast<cDIBSection*>(&dib), dib.Width(), dib.Height(), 0));
    if (!image)
        return outOfMemory();
    liq_result* quantised = nullptr;
    if (liq_image_quantize(image.get(), attr.get(), &quantised) != LIQ_OK)
        return outOfMemory();
    const std::unique_ptr<liq_result, LiqResultDeleter> result(quantised);
    // Dithering has to be set on the result before the remap below reads it.
    liq_set_dithering_level(result.get(), 0);
    // One index byte per pixel, in the row order liqRow serves, which is top row first.
    out.indexes.resize(static_cast<std::size_t>(dib.Width()) * dib.Height());
    if (liq_write_remapped_image(result.get(), image.get(), out.indexes.data(), out.indexes.size()) != LIQ_OK)
        return outOfMemory();
    const liq_palette* palette = liq_get_palette(result.get());
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    return {};
}

int collectBytes(GifFileType* gif, const GifByteType* bytes, int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(gif->UserData);
    out->insert(out->end(), bytes, bytes + length);
    return length;
}

struct GifCloser {
    void operator()(GifFileType* gif) const { EGifCloseFile(gif, nullptr); }
};

QString gifError(int code) {
    const char* text = GifErrorString(code);
    return text != nullptr ? QString::fromLatin1(text) : QStringLiteral("GIF error %1").arg(code);
}

// The GIF stream of an indexed picture, built in memory.
QString encodeGif(const IndexedPicture& picture, int width, int height, std::vector<unsigned char>& out) {
    int error = 0;
    // collectBytes appends each chunk of encoded bytes to `out` through UserData.
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, collectBytes, &error));
    if (!gif)
        return gifError(error);
    // The colour table is padded with black to a power of two. For example, 5 palette colours give
    // 3 bits and 8 entries, and never fewer than 2.
    const int colourBits = std::max(1, GifBitSize(static_cast<int>(picture.palette.size())));
    std::vector<GifColorType> colours(picture.palette);
    colours.resize(std::size_t{1} << colourBits, GifColorType{0, 0, 0});
    struct MapDeleter {
        void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
    };
    const std::unique_ptr<ColorMapObject, MapDeleter> map(
        GifMakeMapObject(static_cast<int>(colours.size()), colours.data()));
    if (!map)
        return outOfMemory();
    // The screen descriptor takes background index 0. The single image covers the whole screen, is
    // not interlaced and uses the global table.
    if (EGifPutScreenDesc(gif.get(), width, height, colourBits, 0, map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
        return gifError(gif->Error);
    for (int y = 0; y < height; ++y) {
        // Each row is `width` consecutive index bytes. The cast only satisfies EGifPutLine's
        // parameter type.
        auto* row = const_cast<GifByteType*>(picture.indexes.data() + static_cast<std::size_t>(y) * width);
        if (EGifPutLine(gif.get(), row, width) != GIF_OK)
            return gifError(gif->Error);
    }
    // The handle is released first so that the deleter does not close it a second time. Closing
    // writes the stream's end, and any failure there is reported through `error`.
    if (EGifCloseFile(gif.release(), &error) != GIF_OK)
        return gifError(error);
    return {};
}

} // namespace

QString writeBmpFile(const cDIBSection& dib, const QString& path) {
    if (dib.DIBSectionBitsPtr() == nullptr)
        return outOfMemory();
    const BitmapInfoHeader& info = dib.bitmapInfo();
    // 14 bytes of file header plus the 40-byte info header put the pixels at offset 54. The file
    // size is 54 plus biSizeImage, which is also how many body bytes are written.
    constexpr std::uint32_t headersSize = 14 + 40;
    std::vector<unsigned char> head;
    head.reserve(headersSize);
    // BITMAPFILEHEADER: "BM", file size, two reserved words, offset of the pixels.
    head.push_back('B');
    head.push_back('M');
    put32(head, headersSize + info.biSizeImage);
    put32(head, 0);
    put32(head, headersSize);
    put32(head, info.biSize);
    put32(head, static_cast<std::uint32_t>(info.biWidth));
    // A positive height tells readers the rows are bottom-up, matching the bytes written as they
    // lie.
    put32(head, static_cast<std::uint32_t>(info.biHeight));
    put16(head, info.biPlanes);
    put16(head, info.biBitCount);
    put32(head, info.biCompression);
    put32(head, info.biSizeImage);
    put32(head, static_cast<std::uint32_t>(info.biXPelsPerMeter));
    put32(head, static_cast<std::uint32_t>(info.biYPelsPerMeter));
    put32(head, info.biClrUsed);
    put32(head, info.biClrImportant);
    return writeAll(path, head, dib.DIBSectionBitsPtr(), info.biSizeImage);
}

QString writeGifFile(const cDIBSection& dib, const QString& path) {
    if (dib.DIBSectionBitsPtr() == nullptr)
        return outOfMemory();
    // GIF keeps its sizes in 16 bits.
    if (dib.Width() > 0xFFFF || dib.Height() > 0xFFFF)
        return QString::fromLocal8Bit(std::strerror(EFBIG));
    IndexedPicture picture;
    // When the picture has more than 256 colours, the quantised result overwrites the partial
    // exact one.
    if (!indexExactly(dib, picture)) {
        const QString failure = indexQuantised(dib, picture);
        if (!failure.isEmpty())
            return failure;
    }
    std::vector<unsigned char> bytes;
    const QString failure = encodeGif(picture, dib.Width(), dib.Height(), bytes);
    if (!failure.isEmpty())
        return failure;
    return writeAll(path, {}, bytes.data(), bytes.size());
}
