// The six diary file operations on diaries of 10, 365, 3,650 and 36,500 entries (a few days to
// a hundred years of dreams), with the file on the real disk and every save flushed to it.
#include "DiaryGenerator.h"
#include "dreambook/DreamBook.h"
#include "store/IniFile.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>
#include <optional>

#include <unistd.h>

namespace
{

constexpr std::uint32_t kSeed = 20261211;
const QString kMemoKey = QStringLiteral("Описание");

QString dataDir()
{
    const QString fromEnv = qEnvironmentVariable("VELNORA_BENCH_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(BENCH_DATA_DIR) : fromEnv;
}

struct Diary {
    int entries = 0;
    QString path;
    QByteArray pristine;
    DiaryGenerator::Entry middle; // the entry read, replaced and erased
    QString lastDate;
};

// Puts the generated file back as it was, and on the disk, so that the next figures do not pay
// for flushing it.
bool restore(const Diary &d)
{
    QFile file(d.path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(d.pristine) == d.pristine.size() && file.flush() &&
           ::fdatasync(file.handle()) == 0;
}

// Each size is generated once and kept in memory, for the benchmarks that change the file.
const Diary *diary(benchmark::State &state)
{
    static std::map<int, Diary> diaries;
    const int entries = int(state.range(0));
    if (const auto it = diaries.find(entries); it != diaries.end())
        return &it->second;

    Diary d;
    d.entries = entries;
    d.path = QDir(dataDir()).filePath(QStringLiteral("Save-%1.vnx").arg(entries));
    DiaryGenerator generator(kSeed);
    d.pristine = generator.diary(entries, entries / 2, &d.middle);
    d.lastDate = DiaryGenerator::dateOf(entries - 1);
    if (!QDir().mkpath(dataDir()) || !restore(d)) {
        state.SkipWithError("cannot write the diary; set VELNORA_BENCH_DIR to a writable folder");
        return nullptr;
    }
    return &diaries.emplace(entries, std::move(d)).first->second;
}

void report(benchmark::State &state, const Diary &d)
{
    state.counters["file_MB"] = double(d.pristine.size()) / 1e6;
    state.SetBytesProcessed(int64_t(state.iterations()) * d.pristine.size());
}

// Times `read` on a fresh object each time: the cost of the first read after the file changed
// (later reads of an unchanged file use what the first one learnt). `check` tells whether the
// last result was right.
template <typename Result, typename Read, typename Check>
void timeFirstRead(benchmark::State &state, Read read, Check check)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    Result result{};
    for (auto _ : state) {
        const TIniFile ini(d->path);
        result = read(ini, *d);
        benchmark::DoNotOptimize(result);
    }
    if (!check(result, *d))
        state.SkipWithError("what was read is wrong");
    report(state, *d);
}

void readSections(benchmark::State &state)
{
    timeFirstRead<QStringList>(
        state,
        [](const TIniFile &ini, const Diary &) {
            QStringList list;
            ini.ReadSections(list);
            return list;
        },
        [](const QStringList &list, const Diary &d) {
            return list.size() == d.entries && list.last() == d.lastDate;
        });
}

void sectionExists(benchmark::State &state)
{
    timeFirstRead<bool>(
        state, [](const TIniFile &ini, const Diary &d) { return ini.SectionExists(d.lastDate); },
        [](bool exists, const Diary &) { return exists; });
}

void readString(benchmark::State &state)
{
    timeFirstRead<QString>(
        state,
        [](const TIniFile &ini, const Diary &d) {
            return ini.ReadString(d.middle.date, kMemoKey, QString());
        },
        [](const QString &memo, const Diary &d) {
            return memo == d.middle.values[DiaryGenerator::kKeys.indexOf(kMemoKey)];
        });
}

// An entry opened the way the diary opens one, at start-up or when its date is picked: whether it
// exists, then its six values.
void loadEntry(benchmark::State &state)
{
    timeFirstRead<QStringList>(
        state,
        [](const TIniFile &ini, const Diary &d) {
            QStringList values;
            if (ini.SectionExists(d.middle.date)) {
                for (const QString &key : DiaryGenerator::kKeys)
                    values.append(ini.ReadString(d.middle.date, key, QStringLiteral(" ")));
            }
            return values;
        },
        [](const QStringList &values, const Diary &d) { return values == d.middle.values; });
}

// Saves the six values of an entry under its date, as one batch or as six saves of their own.
void writeEntry(TIniFile &ini, const QString &date, const QStringList &values, bool batched)
{
    std::optional<TIniFile::Batch> batch;
    if (batched)
        batch.emplace(ini);
    for (int k = 0; k < DiaryGenerator::kKeys.size(); ++k)
        ini.WriteString(date, DiaryGenerator::kKeys[k], values[k]);
    if (batch)
        batch->Commit();
}

// A new entry saved at the end of the diary, as the main window saves one: six values in one
// batch, so one atomic, flushed save of the file (`batched` = 1); or, for comparison, each value
// an atomic, flushed save of its own (`batched` = 0).
void saveEntry(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    const bool batched = state.range(1) != 0;
    TIniFile ini(d->path);
    const DiaryGenerator::Entry entry = DiaryGenerator(kSeed + 1).entry(d->entries);
    for (auto _ : state) {
        writeEntry(ini, entry.date, entry.values, batched);
        state.PauseTiming();
        ini.EraseSection(entry.date);
        state.ResumeTiming();
    }
    report(state, *d);
}

// The entry in the middle of the diary saved again with six new values, as after "replace?".
void replaceEntry(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    TIniFile ini(d->path);
    DiaryGenerator generator(kSeed + 3);
    const QStringList versions[2] = {generator.entry(0).values, generator.entry(1).values};
    int turn = 0;
    for (auto _ : state)
        writeEntry(ini, d->middle.date, versions[turn++ % 2], true);
    report(state, *d);
    if (!restore(*d))
        state.SkipWithError("cannot restore the diary");
}

void replaceValue(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    TIniFile ini(d->path);
    DiaryGenerator generator(kSeed + 2);
    const QString memos[2] = {generator.memo(), generator.memo()};
    int turn = 0;
    for (auto _ : state)
        ini.WriteString(d->middle.date, kMemoKey, memos[turn++ % 2]);
    report(state, *d);
    if (!restore(*d))
        state.SkipWithError("cannot restore the diary");
}

void eraseSection(benchmark::State &state)
{
    const Diary *d = diary(state);
    if (!d)
        return;
    TIniFile ini(d->path);
    for (auto _ : state) {
        ini.EraseSection(d->middle.date);
        state.PauseTiming();
        if (!restore(*d))
            state.SkipWithError("cannot restore the diary");
        state.ResumeTiming();
    }
    report(state, *d);
}

// Crafted or damaged files: each input below once made the work grow with the square of its size.
// Each is written once and read by a fresh object each time.
QString craftedFile(const char *name, const QByteArray &bytes)
{
    const QString path = QDir(dataDir()).filePath(QString::fromLatin1(name));
    if (QFileInfo(path).size() != bytes.size()) {
        QDir().mkpath(dataDir());
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
    }
    return path;
}

// A value of 900 KB after the escaped form's mark, "\u{" over and over and never closed.
void craftedValue(benchmark::State &state)
{
    QByteArray value = "\x98";
    while (value.size() < 900 * 1024)
        value += "\\u{";
    const QString path = craftedFile("crafted-value.vnx", "[a]\r\nx=" + value + "\r\n");
    if (path.isEmpty())
        return state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        const TIniFile ini(path);
        benchmark::DoNotOptimize(ini.ReadString("a", "x", QString()));
    }
}

// One line of 100 MB, as a damaged file might hold, listed (state.range(0) == 0) or read whole as
// a search reads it (1).
void oneLongLine(benchmark::State &state)
{
    static const QString path = [] {
        QByteArray bytes = "[a]\r\nx=";
        bytes += QByteArray(100 * 1024 * 1024, 'x');
        for (qsizetype i = 4096; i < bytes.size(); i += 4096)
            bytes[i] = ' ';
        return craftedFile("crafted-line.vnx", bytes);
    }();
    if (path.isEmpty())
        return state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        const TIniFile ini(path);
        if (state.range(0) == 0) {
            QStringList list;
            ini.ReadSections(list);
            benchmark::DoNotOptimize(list);
        } else {
            benchmark::DoNotOptimize(ini.ReadEntries({QStringLiteral("x")}));
        }
    }
}

// Lines ended by a lone CR only, as an old Mac editor writes them: 4 MB of "[a]" headers, or one
// section of 4 MB of short lines. Whatever is looked for, each line is gone through once (a lone
// CR is never taken for the start of a longer search for LF). range(0): 0 the dates listed from
// the headers, 1 every entry read, 2 one section found and read, 3 one value written.
void loneCarriageReturns(benchmark::State &state)
{
    static const QByteArray headerBytes = [] {
        QByteArray bytes;
        while (bytes.size() < 4 * 1024 * 1024)
            bytes += "[a]\rk=1\r";
        return bytes;
    }();
    static const QString headers = craftedFile("crafted-cr-headers.vnx", headerBytes);
    static const QString lines = [] {
        QByteArray bytes = "[a]\r";
        while (bytes.size() < 4 * 1024 * 1024)
            bytes += "x\r";
        return craftedFile("crafted-cr-lines.vnx", bytes + "k=1\r");
    }();
    if (headers.isEmpty() || lines.isEmpty())
        return state.SkipWithError("cannot write the file");
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: {
            QStringList list;
            TIniFile(headers).ReadSections(list);
            benchmark::DoNotOptimize(list);
            break;
        }
        case 1:
            benchmark::DoNotOptimize(TIniFile(headers).ReadEntries({QStringLiteral("k")}));
            break;
        case 2:
            benchmark::DoNotOptimize(TIniFile(lines).ReadString("a", "k", QString()));
            break;
        default: {
            state.PauseTiming();
            const QString copy = craftedFile("crafted-cr-copy.vnx", headerBytes);
            state.ResumeTiming();
            TIniFile(copy).WriteString("b", "k", "2");
        }
        }
    }
}

// A selection of 100,000 different words looked up in the dream book at once.
void stemsOfALongSelection(benchmark::State &state)
{
    static const QString words = [] {
        const QString letters = QStringLiteral("абвгдежзиклмнопрстуфхцчшщ");
        QString text;
        for (int n = 0; n < 100'000; ++n) {
            for (int k = n, i = 0; i < 5; ++i, k /= letters.size())
                text += letters[k % letters.size()];
            text += QStringLiteral("ами ");
        }
        return text;
    }();
    for (auto _ : state)
        benchmark::DoNotOptimize(dreambook::StemsOf(words));
}

void sizes(benchmark::internal::Benchmark *b)
{
    for (const int entries : {10, 365, 3650, 36500})
        b->Arg(entries);
    b->ArgName("entries")->Unit(benchmark::kMillisecond)->UseRealTime();
}

void sizesBatchedOrNot(benchmark::internal::Benchmark *b)
{
    for (const int batched : {1, 0}) {
        for (const int entries : {10, 365, 3650, 36500})
            b->Args({entries, batched});
    }
    b->ArgNames({"entries", "batched"})->Unit(benchmark::kMillisecond)->UseRealTime();
}

} // namespace

BENCHMARK(readSections)->Apply(sizes);
BENCHMARK(sectionExists)->Apply(sizes);
BENCHMARK(readString)->Apply(sizes);
BENCHMARK(loadEntry)->Apply(sizes);
BENCHMARK(saveEntry)->Apply(sizesBatchedOrNot);
BENCHMARK(replaceEntry)->Apply(sizes);
BENCHMARK(replaceValue)->Apply(sizes);
BENCHMARK(eraseSection)->Apply(sizes);
BENCHMARK(craftedValue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(oneLongLine)
    ->ArgName("whole")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(loneCarriageReturns)
    ->ArgName("look")
    ->DenseRange(0, 3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(stemsOfALongSelection)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
