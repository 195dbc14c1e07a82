// The measurement behind the PNG writer's settings: every filter choice at several zlib levels
// on a screenshot, time (best of three) and size, printed as a table.
//
// Usage: png_settings <screenshot.png>...
#include <QGuiApplication>
#include <QImage>

#include <spng.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

// Encodes with libspng in one stream, counting the bytes; 0 on failure. The writer deflates the
// same unfiltered rows with zlib at the same level, in strips on every core.
std::size_t encodedSize(const QImage& picture, int level, int filters) {
    // A new context is made on each call, so the setup is part of every timed run.
    spng_ctx* context = spng_ctx_new(SPNG_CTX_ENCODER);
    std::size_t bytes = 0;
    // The stream writes nothing: each chunk only adds its length to `bytes`, and returning 0 lets
    // encoding go on.
    spng_set_png_stream(
        context,
        [](spng_ctx*, void* user, void*, std::size_t size) {
            *static_cast<std::size_t*>(user) += size;
            return 0;
        },
        &bytes);
    spng_ihdr header{};
    header.width = static_cast<std::uint32_t>(picture.width());
    header.height = static_cast<std::uint32_t>(picture.height());
    header.bit_depth = 8;
    // This is 8-bit truecolor: RGB with no alpha, 3 bytes a pixel.
    header.color_type = SPNG_COLOR_TYPE_TRUECOLOR;
    spng_set_ihdr(context, &header);
    spng_set_option(context, SPNG_IMG_COMPRESSION_LEVEL, level);
    spng_set_option(context, SPNG_FILTER_CHOICE, filters);
    // With no buffer and the progressive flag, the rows are fed one at a time below. The finalize
    // flag makes the last row also write the end of the stream.
    int status =
        spng_encode_image(context, nullptr, 0, SPNG_FMT_PNG, SPNG_ENCODE_PROGRESSIVE | SPNG_ENCODE_FINALIZE);
    // A width of 1920 gives a 5760-byte row.
    std::vector<unsigned char> row(static_cast<std::size_t>(picture.width()) * 3);
    for (int y = 0; status == 0 && y < picture.height(); ++y) {
        // Scan lines are read as QRgb, which relies on the Format_RGB32 conversion done in main.
        const auto* pixels = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            row[3 * x] = static_cast<unsigned char>(qRed(pixels[x]));
            row[3 * x + 1] = static_cast<unsigned char>(qGreen(pixels[x]));
            row[3 * x + 2] = static_cast<unsigned char>(qBlue(pixels[x]));
        }
        // After the last row the status becomes SPNG_EOI, so the loop ends on success and on any
        // error alike.
        status = spng_encode_row(context, row.data(), row.size());
    }
    spng_ctx_free(context);
    // Only a complete encode returns its count; anything else returns 0.
    return status == SPNG_EOI ? bytes : 0;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    // Each row of the table pairs a printed name with a libspng filter choice. "adaptive" allows
    // every filter.
    const struct {
        const char* name;
        int filters;
    } choices[] = {{"none", SPNG_FILTER_CHOICE_NONE},
                   {"sub", SPNG_FILTER_CHOICE_SUB},
                   {"up", SPNG_FILTER_CHOICE_UP},
                   {"paeth", SPNG_FILTER_CHOICE_PAETH},
                   {"adaptive", SPNG_FILTER_CHOICE_ALL}};
    std::printf("%-14s %-9s %5s %9s %11s\n", "picture", "filters", "level", "ms", "bytes");
    for (int i = 1; i < argc; ++i) {
        const QImage picture = QImage(QString::fromLocal8Bit(argv[i])).convertToFormat(QImage::Format_RGB32);
        // A file that cannot be loaded ends the whole run with status 1, even after earlier
        // pictures were printed.
        if (picture.isNull())
            return 1;
        const QString size = QStringLiteral("%1x%2").arg(picture.width()).arg(picture.height());
        for (const auto& choice : choices) {
            // Five filter choices at five levels give 25 rows per picture.
            for (int level : {1, 3, 4, 6, 9}) {
                // The large start value is replaced by the first run. The printed size comes from
                // the last of the three runs.
                double best = 1e12;
                std::size_t bytes = 0;
                for (int run = 0; run < 3; ++run) {
                    const auto start = std::chrono::steady_clock::now();
                    bytes = encodedSize(picture, level, choice.filters);
                    const std::chrono::duration<double, std::milli> took =
                        std::chrono::steady_clock::now() - start;
                    best = std::min(best, took.count());
                }
                std::printf("%-14s %-9s %5d %9.1f %11zu\n", qPrintable(size), choice.name, level, best,
                            bytes);
            }
        }
    }
    return 0;
}
