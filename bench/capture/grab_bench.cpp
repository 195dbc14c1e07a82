/*
 * Compares, under Google Benchmark, the program's X11 screen grabber with the cheapest MIT-SHM
 * grab-and-copy of the same screen, and times a grab followed by a BMP write. Both benchmarks read
 * the X display that Qt opens, so main sets the platform and builds the application before any
 * benchmark runs. Per-iteration times are kept and reported as median counters.
 */
#include "bench/capture/shm_floor.h"
#include "platform/backend_factories.h"
#include "platform/screen_grabber.h"

#include <QGuiApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

using namespace glanzer;

namespace {

// Sorts a copy and takes the upper middle: {3,1,4,2} sorts to {1,2,3,4}, and index 2 gives 3. An
// empty list gives 0.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// GrabScreen and the floor taken in turns, so both see the same load on a busy machine.
void GrabScreenBesideFloor(benchmark::State& state) {
    ShmFloor floor;
    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
    // The floor is invalid when Qt has no X connection or the shared segment could not be made.
    if (!floor.valid() || !grabber) {
        state.SkipWithError("no MIT-SHM");
        return;
    }
    std::vector<double> grab, bare;
    for (auto _ : state) {
        // The floor is timed first and the grab second, from three clock readings. Each iteration
        // adds one sample to each vector, so both medians cover the same count.
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(floor.grabAndCopy());
        auto middle = std::chrono::steady_clock::now();
        QImage picture = grabber->grabScreen();
        benchmark::DoNotOptimize(picture.constBits());
        auto end = std::chrono::steady_clock::now();
        bare.push_back(std::chrono::duration<double, std::milli>(middle - start).count());
        grab.push_back(std::chrono::duration<double, std::milli>(end - middle).count());
    }
    // These are medians of the separate parts, where the benchmark's own time covers both parts
    // together.
    state.counters["grab_ms"] = median(grab);
    state.counters["floor_ms"] = median(bare);
}

// What the running program does from the delay tick to a file: grab, then write a BMP.
void GrabScreenToBmpFile(benchmark::State& state) {
    QTemporaryDir dir;
    // Every iteration overwrites the same file. The directory and the file go when the function
    // returns.
    const QString file = dir.filePath(QStringLiteral("capture.bmp"));
    const std::unique_ptr<InstantScreenGrabber> grabber = makeX11ScreenGrabber();
    if (!grabber) {
        state.SkipWithError("no X display");
        return;
    }
    // A failed save flags the run as skipped, but the loop keeps going.
    for (auto _ : state)
        if (!grabber->grabScreen().save(file, "BMP"))
            state.SkipWithError("cannot write the file");
}

// The longer minimum time suits iterations that each grab the screen twice.
BENCHMARK(GrabScreenBesideFloor)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(GrabScreenToBmpFile)->Unit(benchmark::kMillisecond)->MinTime(0.5);

} // namespace

int main(int argc, char** argv) {
    // This must be set before the application is built, so that Qt opens an X connection.
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
