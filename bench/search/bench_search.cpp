// Searching ten years of dreams (3,650 entries, about 18 MB): the search window opening on the
// diary (reading it into the index, then the first words and the first screen of results), each
// later keystroke, and what the index holds in memory.
#include "search/DiaryIndex.h"
#include "store/DiaryGenerator.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>

#include <malloc.h>

namespace
{

constexpr std::uint32_t kSeed = 20261211;
constexpr int kEntries = 3650;
constexpr int kScreen = 20; // result rows a search window shows at once, each with its text

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("VELNORA_BENCH_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : fromEnv;
}

struct Diary {
    QString path;
    qint64 bytes = 0;
};

const Diary *diary(benchmark::State &state)
{
    static std::optional<Diary> made;
    if (made)
        return &*made;
    Diary d;
    d.path = QDir(dataDir()).filePath(QStringLiteral("Search-%1.vnx").arg(kEntries));
    const QByteArray bytes = DiaryGenerator(kSeed).diary(kEntries);
    QFile file(d.path);
    if (!QDir().mkpath(dataDir()) || !file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        state.SkipWithError("cannot write the diary; set VELNORA_BENCH_DIR to a writable folder");
        return nullptr;
    }
    d.bytes = bytes.size();
    made = d;
    return &*made;
}

// What the window does for one state of the line edit: look at the file, find, and show the
// first screen of results with their texts.
int show(search::DiaryIndex &index, const QString &typed)
{
    index.Refresh();
    const search::DiaryIndex::Found found = index.Find(search::ParseQuery(typed));
    int chars = 0;
    for (qsizetype i = 0; i < std::min<qsizetype>(kScreen, found.entries.size()); ++i)
        chars += int(index.SnippetOf(found.entries[i], found).text.size());
    benchmark::DoNotOptimize(chars);
    return int(found.entries.size());
}

// Opening the window on the diary: the index is read, then the words already in the line edit
// are searched.
void BM_OpenAndFirstResults(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    int found = 0;
    for (auto _ : state) {
        search::DiaryIndex index(d->path);
        found = show(index, QStringLiteral("лодка"));
    }
    state.counters["found"] = found;
    state.counters["file_MB"] = double(d->bytes) / 1e6;
}
BENCHMARK(BM_OpenAndFirstResults)->Unit(benchmark::kMillisecond)->MinTime(3);

// Each keystroke of a search typed letter by letter, on an index already read.
void BM_Keystroke(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    const QString typing = QStringLiteral("лодкой на берегу реки");
    search::DiaryIndex index(d->path);
    index.Refresh();
    qsizetype at = 0;
    for (auto _ : state) {
        at = at % typing.size() + 1;
        show(index, typing.left(at));
    }
}
BENCHMARK(BM_Keystroke)->Unit(benchmark::kMillisecond);

// The worst keystroke: a single letter, whose beginnings match a good part of every entry.
void BM_FirstLetter(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    search::DiaryIndex index(d->path);
    index.Refresh();
    int found = 0;
    for (auto _ : state)
        found = show(index, QStringLiteral("с"));
    state.counters["found"] = found;
}
BENCHMARK(BM_FirstLetter)->Unit(benchmark::kMillisecond);

// The index's memory, against the diary's text: counted from its containers, and as the heap
// grew while it was read (with the diary file object it reads through).
void BM_IndexMemory(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    double heap = 0;
    double counted = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        auto index = std::make_unique<search::DiaryIndex>(d->path);
        index->Refresh();
        heap = double(mallinfo2().uordblks) - double(before);
        counted = double(index->MemoryBytes());
    }
    state.counters["text_MB"] = double(d->bytes) / 1e6;
    state.counters["heap_MB"] = heap / 1e6;
    state.counters["counted_MB"] = counted / 1e6;
    state.counters["heap_per_text"] = heap / double(d->bytes);
}
BENCHMARK(BM_IndexMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
