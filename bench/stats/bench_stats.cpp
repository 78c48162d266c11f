// The statistics window's figures for diaries of 365, 3,650 and 36,500 entries, read from a file
// on the real disk, as the window reads them each time it is shown.
#include "DiaryGenerator.h"
#include "stats/DiaryStats.h"
#include "store/IniFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <map>

namespace
{

constexpr std::uint32_t kSeed = 20261211;

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("VELNORA_BENCH_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : fromEnv;
}

// Each size is generated and written once.
const QString *diary(benchmark::State &state, qint64 &bytes)
{
    static std::map<int, std::pair<QString, qint64>> diaries;
    const int entries = int(state.range(0));
    if (const auto it = diaries.find(entries); it != diaries.end()) {
        bytes = it->second.second;
        return &it->second.first;
    }
    const QString path = QDir(dataDir()).filePath(QStringLiteral("Save-%1.vnx").arg(entries));
    const QByteArray text = DiaryGenerator(kSeed).diary(entries);
    QFile file(path);
    if (!QDir().mkpath(dataDir()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(text) != text.size()) {
        state.SkipWithError("cannot write the diary; set VELNORA_BENCH_DIR to a writable folder");
        return nullptr;
    }
    bytes = text.size();
    return &diaries.emplace(entries, std::pair{path, bytes}).first->second.first;
}

// A fresh TIniFile each time: the window reads the diary afresh whenever it is shown.
void figures(benchmark::State &state)
{
    qint64 bytes = 0;
    const QString *path = diary(state, bytes);
    if (!path)
        return;
    const stats::DateReader dates(QStringLiteral("dd.MM.yyyy"));
    int entries = 0;
    for (auto _ : state) {
        const TIniFile file(*path);
        const stats::Figures f = stats::Compute(file, dates);
        entries = f.entries;
        benchmark::DoNotOptimize(f);
    }
    if (entries != state.range(0))
        state.SkipWithError("wrong number of entries");
    state.counters["file_MB"] = double(bytes) / 1e6;
}
BENCHMARK(figures)->Arg(365)->Arg(3650)->Arg(36500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
