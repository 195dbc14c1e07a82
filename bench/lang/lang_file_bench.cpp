// What start-up does with the language file (read, decode, list the languages, load one),
// beside the floor: reading the same file and splitting its UTF-8 text into lines.
#include "lang/language_file.h"

#include <QFile>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>

using namespace glanzer;

namespace {

QString shippedFile() {
    return QString::fromLocal8Bit(std::getenv("GLANZER_SOURCE_DIR")) +
           QStringLiteral("/resources/glanzerlang.ini");
}

void LoadOneLanguage(benchmark::State& state) {
    const QString path = shippedFile();
    for (auto _ : state) {
        const auto text = Lang::readLanguageFile(path);
        const QStringList names = Lang::languageNames(*text);
        benchmark::DoNotOptimize(Lang::sectionEntries(*text, names.at(1), names.value(2)));
    }
}

void SplitLinesFloor(benchmark::State& state) {
    const QString path = shippedFile();
    for (auto _ : state) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            state.SkipWithError("no language file");
        benchmark::DoNotOptimize(QString::fromUtf8(file.readAll()).split(u'\n'));
    }
}

BENCHMARK(LoadOneLanguage);
BENCHMARK(SplitLinesFloor);

} // namespace

BENCHMARK_MAIN();
