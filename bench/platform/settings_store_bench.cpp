// Start-up's lookups in a settings file that holds many values, and one write, beside the
// floor: reading the same file and splitting its UTF-8 text into lines. Each operation reads
// the whole file, so all grow with the number of values, in proportion when loading is linear.
#include "app/settings.h"
#include "platform/settings_store.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace glanzer;

namespace {

const QString product = QStringLiteral("Glanzer");

// A settings file with `count` values of about 14 bytes beside the ones start-up reads.
QString settingsFile(const QTemporaryDir& dir, int count) {
    const QString path = dir.filePath(QStringLiteral("registry.ini"));
    SettingsStore store(path);
    store.setKeyPath(Settings::keyPath(product));
    store.writeMissing(Settings::defaults());
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return {};
    QByteArray values;
    for (int i = 0; i < count; ++i)
        values += "v" + QByteArray::number(i) + "=texte " + QByteArray::number(i) + '\n';
    file.write(values);
    return path;
}

// What start-up asks of the store once every value is present: the missing defaults (none),
// then the key combination, the mail settings and the language.
void StartUpLookups(benchmark::State& state) {
    QTemporaryDir dir;
    SettingsStore store(settingsFile(dir, int(state.range(0))));
    for (auto _ : state) {
        store.setKeyPath(Settings::keyPath(product));
        benchmark::DoNotOptimize(store.writeMissing(Settings::defaults()));
        for (const QString& name : {Settings::cle1, Settings::cle2, Settings::cle3, Settings::mailSmtp,
                                    Settings::mailEnvoiDe, Settings::langu})
            benchmark::DoNotOptimize(store.read(name));
    }
}

void OneLookup(benchmark::State& state) {
    QTemporaryDir dir;
    SettingsStore store(settingsFile(dir, int(state.range(0))));
    store.setKeyPath(Settings::keyPath(product));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.read(Settings::langu));
}

// A value written, as Options does: the whole file is read and written again.
void WriteOneValue(benchmark::State& state) {
    QTemporaryDir dir;
    SettingsStore store(settingsFile(dir, int(state.range(0))));
    store.setKeyPath(Settings::keyPath(product));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.write(Settings::langu, QStringLiteral("English")));
}

void SplitLinesFloor(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = settingsFile(dir, int(state.range(0)));
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no settings file");
        benchmark::DoNotOptimize(QString::fromUtf8(file.readAll()).split(u'\n'));
    }
}

BENCHMARK(StartUpLookups)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(OneLookup)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteOneValue)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(SplitLinesFloor)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
