#include "dreambook/DreamBook.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace
{

const QString &dictionary()
{
    static const QString text = [] {
        QFile file(QStringLiteral(RESOURCES "/dictionary.txt"));
        if (!file.open(QIODevice::ReadOnly))
            qFatal("no dictionary at %s", RESOURCES);
        return QString::fromUtf8(file.readAll());
    }();
    return text;
}

const dreambook::Book &book()
{
    static const dreambook::Book indexed(dictionary());
    return indexed;
}

// The first look-up of a session pays for this, on the window's thread.
void index(benchmark::State &state)
{
    for (auto _ : state) {
        dreambook::Book built(dictionary());
        benchmark::DoNotOptimize(built.Entries().size());
    }
    state.counters["entries"] = double(book().Entries().size());
}
BENCHMARK(index)->Unit(benchmark::kMillisecond);

// A typed letter, and F3 going through every match to the end of the book.
void typeAhead(benchmark::State &state)
{
    for (auto _ : state) {
        int found = 0;
        for (int i = book().FindHeadword(u"вод"); i >= 0; i = book().FindHeadword(u"вод", i + 1))
            ++found;
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(typeAhead)->Unit(benchmark::kMicrosecond);

// A word from the editor's context menu.
void lookUp(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(book().LookUp(u"водой").size());
}
BENCHMARK(lookUp)->Unit(benchmark::kMicrosecond);

// A long "Виденное" read through.
void interpret(benchmark::State &state)
{
    const QString seen = QStringLiteral("Мост, река, змеи, старый дом с садом, лошадь, кольцо, "
                                        "мать, лес, луна, число 7, красный цвет, собака, поезд");
    for (auto _ : state)
        benchmark::DoNotOptimize(book().Interpret(seen).size());
}
BENCHMARK(interpret)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
