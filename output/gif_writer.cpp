#include "output/gif_writer.h"

#include "io/atomic_file.h"
#include "output/dib_image.h"

#include <gif_lib.h>
#include <libimagequant.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

namespace glanzer {

namespace {

QString outOfMemory() {
    return QString::fromLocal8Bit(std::strerror(ENOMEM));
}

// The picture as palette indexes, top row first, with its palette.
struct IndexedPicture {
    std::vector<unsigned char> indexes;
    std::vector<GifColorType> palette;
};

const unsigned char* rowPixels(const DibImage& dib, int y) {
    // y counts from the top; the DIB stores the bottom row first.
    return dib.bits() + static_cast<std::size_t>(dib.height() - 1 - y) * dib.bytesPerRow();
}

// The picture's distinct colours, how often each appears and the palette entry it maps to:
// an open-addressing table, kept at most half full.
class ColourTable {
public:
    static constexpr std::uint32_t empty = 0xFFFFFFFF;

    // Counts the colours of `dib`; false as soon as there are more than `limit`.
    bool count(const DibImage& dib, std::size_t limit) {
        resize(1024);
        std::uint32_t last = empty;
        std::size_t lastSlot = 0;
        for (int y = 0; y < dib.height(); ++y) {
            const unsigned char* p = rowPixels(dib, y);
            for (int x = 0; x < dib.width(); ++x, p += 3) {
                const std::uint32_t colour = p[0] | p[1] << 8 | p[2] << 16;
                if (colour != last) { // screens are mostly runs of one colour
                    lastSlot = slotOf(colour);
                    if (m_keys[lastSlot] == empty) {
                        if (m_size == limit)
                            return false;
                        m_keys[lastSlot] = colour;
                        if (++m_size * 2 > m_keys.size()) {
                            resize(m_keys.size() * 2);
                            lastSlot = slotOf(colour);
                        }
                    }
                    last = colour;
                }
                ++m_counts[lastSlot];
            }
        }
        return true;
    }

    std::size_t size() const { return m_size; }

    // Calls f(colour, count, index&) for every colour.
    template <typename F> void forEach(F f) {
        for (std::size_t i = 0; i < m_keys.size(); ++i)
            if (m_keys[i] != empty)
                f(m_keys[i], m_counts[i], m_indexes[i]);
    }

    // The picture as palette indexes, top row first.
    void map(const DibImage& dib, std::vector<unsigned char>& out) const {
        out.resize(static_cast<std::size_t>(dib.width()) * dib.height());
        unsigned char* index = out.data();
        std::uint32_t last = empty;
        unsigned char lastIndex = 0;
        for (int y = 0; y < dib.height(); ++y) {
            const unsigned char* p = rowPixels(dib, y);
            for (int x = 0; x < dib.width(); ++x, p += 3) {
                const std::uint32_t colour = p[0] | p[1] << 8 | p[2] << 16;
                if (colour != last) {
                    last = colour;
                    lastIndex = m_indexes[slotOf(colour)];
                }
                *index++ = lastIndex;
            }
        }
    }

private:
    std::size_t slotOf(std::uint32_t colour) const {
        std::size_t slot = (colour * 2654435761u) >> m_shift;
        while (m_keys[slot] != colour && m_keys[slot] != empty)
            slot = (slot + 1) & (m_keys.size() - 1);
        return slot;
    }

    void resize(std::size_t capacity) {
        std::vector<std::uint32_t> keys(capacity, empty);
        std::vector<std::uint32_t> counts(capacity, 0);
        keys.swap(m_keys);
        counts.swap(m_counts);
        m_indexes.assign(capacity, 0);
        m_shift = 32;
        for (std::size_t c = capacity; c > 1; c >>= 1)
            --m_shift;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (keys[i] != empty) {
                const std::size_t slot = slotOf(keys[i]);
                m_keys[slot] = keys[i];
                m_counts[slot] = counts[i];
            }
        }
    }

    std::vector<std::uint32_t> m_keys;
    std::vector<std::uint32_t> m_counts;
    std::vector<unsigned char> m_indexes;
    std::size_t m_size = 0;
    int m_shift = 32;
};

struct LiqAttrDeleter {
    void operator()(liq_attr* attr) const { liq_attr_destroy(attr); }
};
struct LiqHistogramDeleter {
    void operator()(liq_histogram* histogram) const { liq_histogram_destroy(histogram); }
};
struct LiqResultDeleter {
    void operator()(liq_result* result) const { liq_result_destroy(result); }
};

// The palette entry nearest to `colour` (blue in the low byte), by squared distance.
unsigned char nearest(const std::vector<GifColorType>& palette, std::uint32_t colour) {
    const int b = colour & 0xFF, g = (colour >> 8) & 0xFF, r = colour >> 16;
    int best = 0;
    int bestDistance = 1 << 30;
    for (int i = 0; i < static_cast<int>(palette.size()); ++i) {
        const int dr = palette[i].Red - r, dg = palette[i].Green - g, db = palette[i].Blue - b;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return static_cast<unsigned char>(best);
}

// A palette of at most 256 colours for a histogram, built by libimagequant.
QString buildPalette(const std::vector<liq_histogram_entry>& entries, IndexedPicture& out) {
    const std::unique_ptr<liq_attr, LiqAttrDeleter> attr(liq_attr_create());
    if (!attr)
        return outOfMemory();
    liq_set_max_colors(attr.get(), 256);
    const std::unique_ptr<liq_histogram, LiqHistogramDeleter> histogram(liq_histogram_create(attr.get()));
    if (!histogram)
        return outOfMemory();
    liq_result* quantised = nullptr;
    if (liq_histogram_add_colors(histogram.get(), attr.get(), entries.data(),
                                 static_cast<int>(entries.size()), 0) != LIQ_OK ||
        liq_histogram_quantize(histogram.get(), attr.get(), &quantised) != LIQ_OK)
        return outOfMemory();
    const std::unique_ptr<liq_result, LiqResultDeleter> result(quantised);
    const liq_palette* palette = liq_get_palette(result.get());
    out.palette.clear();
    for (unsigned i = 0; i < palette->count; ++i)
        out.palette.push_back({palette->entries[i].r, palette->entries[i].g, palette->entries[i].b});
    return {};
}

// A screenshot's few thousand colours: each distinct colour is mapped once to its nearest
// palette entry, without dithering, so text and edges stay clean.
QString indexFromHistogram(const DibImage& dib, ColourTable& colours, IndexedPicture& out) {
    std::vector<liq_histogram_entry> entries;
    entries.reserve(colours.size());
    colours.forEach([&](std::uint32_t c, std::uint32_t n, unsigned char&) {
        entries.push_back({{static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                            static_cast<unsigned char>(c), 255},
                           n});
    });
    if (QString failure = buildPalette(entries, out); !failure.isEmpty())
        return failure;
    colours.forEach(
        [&](std::uint32_t c, std::uint32_t, unsigned char& index) { index = nearest(out.palette, c); });
    colours.map(dib, out.indexes);
    return {};
}

// A photograph's hundreds of thousands of colours: counted and mapped at six bits per
// channel (an error of at most two levels, far below the palette's own), so the table is
// addressed directly and every bucket is matched to the palette once.
QString indexFromBuckets(const DibImage& dib, IndexedPicture& out) {
    auto bucketOf = [](const unsigned char* p) { return (p[2] >> 2) << 12 | (p[1] >> 2) << 6 | p[0] >> 2; };
    std::vector<std::uint32_t> counts(1 << 18, 0);
    for (int y = 0; y < dib.height(); ++y) {
        const unsigned char* p = rowPixels(dib, y);
        for (int x = 0; x < dib.width(); ++x, p += 3)
            ++counts[bucketOf(p)];
    }
    // A bucket stands for the middle of the levels it holds.
    auto centreOf = [](int bucket) {
        return static_cast<std::uint32_t>(((bucket >> 12) << 2 | 2) << 16 |
                                          (((bucket >> 6) & 63) << 2 | 2) << 8 | ((bucket & 63) << 2 | 2));
    };
    std::vector<liq_histogram_entry> entries;
    for (int bucket = 0; bucket < (1 << 18); ++bucket) {
        if (counts[bucket] != 0) {
            const std::uint32_t c = centreOf(bucket);
            entries.push_back({{static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                static_cast<unsigned char>(c), 255},
                               counts[bucket]});
        }
    }
    if (QString failure = buildPalette(entries, out); !failure.isEmpty())
        return failure;
    std::vector<unsigned char> table(1 << 18, 0);
    for (int bucket = 0; bucket < (1 << 18); ++bucket)
        if (counts[bucket] != 0)
            table[bucket] = nearest(out.palette, centreOf(bucket));
    out.indexes.resize(static_cast<std::size_t>(dib.width()) * dib.height());
    unsigned char* index = out.indexes.data();
    for (int y = 0; y < dib.height(); ++y) {
        const unsigned char* p = rowPixels(dib, y);
        for (int x = 0; x < dib.width(); ++x, p += 3)
            *index++ = table[bucketOf(p)];
    }
    return {};
}

// The picture as at most 256 colours: exactly when it has no more, else through a palette.
QString indexPicture(const DibImage& dib, IndexedPicture& out) {
    // Beyond this many distinct colours, matching each one to the palette costs more than
    // working at six bits per channel.
    constexpr std::size_t exactLimit = 1 << 16;
    ColourTable colours;
    if (!colours.count(dib, exactLimit))
        return indexFromBuckets(dib, out);
    if (colours.size() > 256)
        return indexFromHistogram(dib, colours, out);
    out.palette.clear();
    colours.forEach([&](std::uint32_t c, std::uint32_t, unsigned char& index) {
        index = static_cast<unsigned char>(out.palette.size());
        out.palette.push_back({static_cast<GifByteType>(c >> 16), static_cast<GifByteType>(c >> 8),
                               static_cast<GifByteType>(c)});
    });
    colours.map(dib, out.indexes);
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
    std::unique_ptr<GifFileType, GifCloser> gif(EGifOpen(&out, collectBytes, &error));
    if (!gif)
        return gifError(error);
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
    if (EGifPutScreenDesc(gif.get(), width, height, colourBits, 0, map.get()) != GIF_OK ||
        EGifPutImageDesc(gif.get(), 0, 0, width, height, false, nullptr) != GIF_OK)
        return gifError(gif->Error);
    for (int y = 0; y < height; ++y) {
        auto* row = const_cast<GifByteType*>(picture.indexes.data() + static_cast<std::size_t>(y) * width);
        if (EGifPutLine(gif.get(), row, width) != GIF_OK)
            return gifError(gif->Error);
    }
    if (EGifCloseFile(gif.release(), &error) != GIF_OK)
        return gifError(error);
    return {};
}

} // namespace

namespace GifWriter {

QString write(const DibImage& image, const QString& path) {
    if (image.bits() == nullptr)
        return outOfMemory();
    // GIF keeps its sizes in 16 bits.
    if (image.width() > 0xFFFF || image.height() > 0xFFFF)
        return QString::fromLocal8Bit(std::strerror(EFBIG));
    IndexedPicture picture;
    if (QString failure = indexPicture(image, picture); !failure.isEmpty())
        return failure;
    std::vector<unsigned char> bytes;
    const QString failure = encodeGif(picture, image.width(), image.height(), bytes);
    if (!failure.isEmpty())
        return failure;
    AtomicFile file(path, AtomicFile::SpecialFiles::WriteInto);
    if (!file.open() || !file.write(bytes.data(), bytes.size()) || !file.commit())
        return file.errorString();
    return {};
}

} // namespace GifWriter

} // namespace glanzer
