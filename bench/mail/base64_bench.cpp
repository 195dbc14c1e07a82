/*
 * Times Base64::EncodeBase64 on 50,000,000 bytes of random data from the fixed seed 7, filled as
 * 12,500,000 32-bit words, and reports the throughput through the bytes processed.
 */
#include "mail/base64.h"

#include <QRandomGenerator>

#include <benchmark/benchmark.h>

using namespace glanzer;

namespace {

void EncodeBase64_50MB(benchmark::State& state) {
    QByteArray input(50 * 1000 * 1000, Qt::Uninitialized);
    QRandomGenerator gen(7);
    gen.fillRange(reinterpret_cast<quint32*>(input.data()), input.size() / 4);
    for (auto _ : state) {
        QByteArray out = Base64::EncodeBase64(input);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * input.size());
}
BENCHMARK(EncodeBase64_50MB)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

BENCHMARK_MAIN();
