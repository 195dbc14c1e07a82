// Saving a 3840 × 2160 screenshot, each writer beside its anchor:
//   JPEG save (strips encoded side by side      vs  bare TurboJPEG compress of the capture's own
//   from the capture's pixels, joined, write)      BGRX pixels on one thread plus the write
//   BMP save (rows converted a few at a time)   vs  a plain write of the same number of bytes
//                                                   and, beside it, the write of a buffer made once
//   GIF save (BMP, then GIF)                    vs  ImageMagick, timed by bench.sh
//
// Usage: bench_output <screenshot.png> <output folder> [benchmark flags]
#include "output/save_capture.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <cstdio>
#include <cstring>
#include <memory>

using namespace glanzer;

namespace {

QImage g_capture;
QString g_folder;

void writeBytes(const QString& path, const void* data, qint64 size) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(static_cast<const char*>(data), size) != size)
        std::abort();
}

void saveAs(benchmark::State& state, int filterIndex, const char* name) {
    const QString path = g_folder + u'/' + QLatin1String(name);
    for (auto _ : state)
        if (saveCapture(g_capture, path, filterIndex))
            state.SkipWithError("save failed");
}

void JpegSave(benchmark::State& state) {
    saveAs(state, 3, "ours.jpg");
}

void JpegAnchorBareTurboJpeg(benchmark::State& state) {
    struct Destroy {
        void operator()(void* handle) const { tjDestroy(handle); }
    };
    struct Free {
        void operator()(unsigned char* bytes) const { tjFree(bytes); }
    };
    const std::unique_ptr<void, Destroy> compressor(tjInitCompress());
    const QString path = g_folder + QStringLiteral("/anchor.jpg");
    for (auto _ : state) {
        unsigned char* out = nullptr;
        unsigned long size = 0;
        if (tjCompress2(compressor.get(), g_capture.constBits(), g_capture.width(),
                        static_cast<int>(g_capture.bytesPerLine()), g_capture.height(), TJPF_BGRX, &out,
                        &size, TJSAMP_420, 90, 0) != 0)
            state.SkipWithError("compress failed");
        const std::unique_ptr<unsigned char, Free> owned(out);
        writeBytes(path, owned.get(), static_cast<qint64>(size));
    }
}

void BmpSave(benchmark::State& state) {
    saveAs(state, 1, "ours.bmp");
}

void BmpAnchorPlainWrite(benchmark::State& state) {
    const qint64 size = 54 + qint64((g_capture.width() * 3 + 3) & ~3) * g_capture.height();
    const QString path = g_folder + QStringLiteral("/anchor.bmp");
    for (auto _ : state) {
        // A fresh buffer each time, filled then written: the anchor this figure has always had.
        const std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
        std::memset(bytes.get(), 0x5a, static_cast<size_t>(size));
        writeBytes(path, bytes.get(), size);
    }
}

void BmpReadyBufferWrite(benchmark::State& state) {
    const qint64 size = 54 + qint64((g_capture.width() * 3 + 3) & ~3) * g_capture.height();
    const QString path = g_folder + QStringLiteral("/ready.bmp");
    const std::unique_ptr<char[]> bytes(new char[static_cast<size_t>(size)]);
    std::memset(bytes.get(), 0x5a, static_cast<size_t>(size));
    for (auto _ : state)
        writeBytes(path, bytes.get(), size);
}

void GifSave(benchmark::State& state) {
    saveAs(state, 2, "ours.gif");
}

} // namespace

BENCHMARK(JpegSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(JpegAnchorBareTurboJpeg)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BmpSave)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BmpAnchorPlainWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BmpReadyBufferWrite)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(GifSave)->Unit(benchmark::kMillisecond)->MinTime(3.0);

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: bench_output <screenshot.png> <output folder> [benchmark flags]\n", stderr);
        return 2;
    }
    QGuiApplication app(argc, argv);
    g_capture = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_RGB32);
    g_folder = QString::fromLocal8Bit(argv[2]);
    if (g_capture.isNull())
        return 2;
    argv[2] = argv[0];
    int rest = argc - 2;
    benchmark::Initialize(&rest, argv + 2);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
