/*
 * Decodes the written files with outside decoders so tests can compare the pixels. Programs are
 * run through run, and their PPM output is turned into RGB32 pictures by parsePpm; GIFs are read
 * in process with giflib. psnr measures how close two pictures are. screenshot and photoLike
 * supply test pictures, and jpegFrame reads a JPEG's frame marker and component count. entries and
 * readFile let tests inspect folders and file bytes.
 */
#include "image_tools.h"

#include "tests/support/test_env.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gif_lib.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <memory>

namespace ImageTools {

QByteArray run(const QString& program, const QStringList& arguments, int expectedExit) {
    QProcess process;
    process.start(program, arguments);
    // A program that does not finish within 60 seconds, crashes, or exits with another code gives
    // a null array.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != expectedExit)
        return {};
    QByteArray out = process.readAllStandardOutput();
    // A run with no output still returns a non-null empty array, so callers can tell success from
    // failure by isNull.
    if (out.isNull())
        out = QByteArray("");
    return out;
}

QImage parsePpm(const QByteArray& bytes) {
    // "P6" <ws> width <ws> height <ws> maxval <one ws> pixels
    int pos = 0;
    // Skips whitespace, then takes the next run of non-space bytes. At the end of the data it
    // returns an empty token, which fails the checks below.
    auto token = [&]() -> QByteArray {
        while (pos < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        const int start = pos;
        while (pos < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[pos])))
            ++pos;
        return bytes.mid(start, pos - start);
    };
    if (token() != "P6")
        return {};
    const int width = token().toInt();
    const int height = token().toInt();
    if (token() != "255" || width <= 0 || height <= 0)
        return {};
    // Steps over the single whitespace byte after the maxval, since pixel bytes may themselves
    // look like spaces.
    ++pos;
    // The product is taken as qsizetype so large sizes do not overflow int. A 2 × 1 picture needs
    // 6 bytes after the header.
    if (bytes.size() - pos < static_cast<qsizetype>(width) * height * 3)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    const auto* src = reinterpret_cast<const uchar*>(bytes.constData()) + pos;
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x, src += 3)
            line[x] = qRgb(src[0], src[1], src[2]);
    }
    return image;
}

QImage decodeWithDjpeg(const QString& path) {
    return parsePpm(run(QStringLiteral("djpeg"), {QStringLiteral("-pnm"), path}));
}

QImage decodeWithImageMagick(const QString& path) {
    // The suffix [0] selects the first frame, and an 8-bit depth keeps the PPM maxval at 255, the
    // only one parsePpm accepts.
    return parsePpm(run(QStringLiteral("convert"), {path + QStringLiteral("[0]"), QStringLiteral("-depth"),
                                                    QStringLiteral("8"), QStringLiteral("ppm:-")}));
}

QImage decodeWithPil(const QString& path) {
    // The script writes a P6 header from the picture's size, then the raw RGB bytes, in the form
    // parsePpm reads.
    static const QString script =
        QStringLiteral("import sys\n"
                       "from PIL import Image\n"
                       "with Image.open(sys.argv[1]) as image:\n"
                       "    rgb = image.convert('RGB')\n"
                       "    sys.stdout.buffer.write(b'P6\\n%d %d\\n255\\n' % rgb.size + rgb.tobytes())\n");
    // Debian's own Python, where python3-pil lives; another one may come first on PATH.
    return parsePpm(run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, path}));
}

QImage decodeWithGiflib(const QString& path) {
    int error = 0;
    const QByteArray name = QFile::encodeName(path);
    struct Closer {
        void operator()(GifFileType* gif) const { DGifCloseFile(gif, nullptr); }
    };
    // The custom deleter closes the GIF on every return path, including the early ones.
    const std::unique_ptr<GifFileType, Closer> gif(DGifOpenFileName(name.constData(), &error));
    if (!gif || DGifSlurp(gif.get()) != GIF_OK || gif->ImageCount < 1)
        return {};
    const SavedImage& frame = gif->SavedImages[0];
    // A frame's own colour map takes precedence over the file's global one.
    const ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : gif->SColorMap;
    const int width = frame.ImageDesc.Width;
    const int height = frame.ImageDesc.Height;
    // The raster is read as plain rows over the whole screen, so frames smaller than the screen,
    // or interlaced ones, are refused instead of misread.
    if (!map || width != gif->SWidth || height != gif->SHeight || frame.ImageDesc.Interlace)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int index = frame.RasterBits[static_cast<size_t>(y) * width + x];
            // A colour index past the map's end makes the decode fail instead of reading outside
            // the map.
            if (index >= map->ColorCount)
                return {};
            const GifColorType c = map->Colors[index];
            line[x] = qRgb(c.Red, c.Green, c.Blue);
        }
    }
    return image;
}

double psnr(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.isNull())
        return -1;
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const auto* p = reinterpret_cast<const QRgb*>(x.constScanLine(row));
        const auto* q = reinterpret_cast<const QRgb*>(y.constScanLine(row));
        for (int col = 0; col < x.width(); ++col) {
            const int dr = qRed(p[col]) - qRed(q[col]);
            const int dg = qGreen(p[col]) - qGreen(q[col]);
            const int db = qBlue(p[col]) - qBlue(q[col]);
            sum += dr * dr + dg * dg + db * db;
        }
    }
    if (sum == 0)
        return std::numeric_limits<double>::infinity();
    // The mean is over every channel of every pixel. If each channel is off by 1, the mean squared
    // error is 1 and the result is 10 × log10(65025), about 48.13 dB.
    const double mse = sum / (3.0 * x.width() * x.height());
    return 10 * std::log10(255.0 * 255.0 / mse);
}

QImage screenshot() {
    return QImage(TestEnv::fixturesDir() + QStringLiteral("/output/screenshot.png"))
        .convertToFormat(QImage::Format_RGB32);
}

QImage photoLike(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width, v = double(y) / height;
            line[x] =
                qRgb(int(255 * u), int(255 * (0.5 + 0.5 * std::sin(6 * v + 3 * u))), int(255 * (1 - v) * u));
        }
    }
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // A fixed seed makes the shapes and noise the same on every run.
    QRandomGenerator random(42);
    for (int i = 0; i < 12; ++i) {
        QRadialGradient gradient(random.bounded(width), random.bounded(height),
                                 20 + random.bounded(width / 3));
        gradient.setColorAt(0, QColor::fromRgb(random.generate() | 0xff000000));
        gradient.setColorAt(1, Qt::transparent);
        painter.setBrush(gradient);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPoint(random.bounded(width), random.bounded(height)), width / 4, height / 4);
    }
    painter.end();
    // Adds noise of −4 to +4 to all three channels of each pixel, clamped to 0–255.
    for (int y = 0; y < height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < width; ++x) {
            const int n = int(random.bounded(9)) - 4;
            const QRgb p = line[x];
            line[x] = qRgb(std::clamp(qRed(p) + n, 0, 255), std::clamp(qGreen(p) + n, 0, 255),
                           std::clamp(qBlue(p) + n, 0, 255));
        }
    }
    return image;
}

JpegFrame jpegFrame(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    auto at = [&](qsizetype i) { return static_cast<unsigned char>(bytes[i]); };
    if (bytes.size() < 4 || at(0) != 0xFF || at(1) != 0xD8)
        return {};
    qsizetype pos = 2;
    while (pos + 4 <= bytes.size() && at(pos) == 0xFF) {
        const int marker = at(pos + 1);
        const int length = at(pos + 2) << 8 | at(pos + 3);
        // Start-of-frame markers are 0xC0–0xCF except 0xC4, 0xC8 and 0xCC, which the JPEG standard
        // uses for other segments.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
            if (pos + 10 > bytes.size())
                return {};
            // After the marker come the length, precision, height and width. The byte at pos + 9
            // is the component count.
            return {marker, at(pos + 9)};
        }
        // Every segment before the frame is skipped by its length. A byte other than 0xFF where a
        // marker should be ends the search with {0, 0}.
        pos += 2 + length;
    }
    return {};
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace ImageTools
