#include "lang/LanguageTable.h"

#include <benchmark/benchmark.h>

// Parsing one embedded language file into its entries.
static void BM_LoadLanguage(benchmark::State& state)
{
    const int lang = int(state.range(0));
    for (auto _ : state) {
        LanguageTable table;
        benchmark::DoNotOptimize(table.LoadLanguage(lang));
    }
}
BENCHMARK(BM_LoadLanguage)->Arg(LanguageTable::English)->Arg(LanguageTable::TraditionalChinese);

// Looking up every key once, decoded for the interface, as the windows do
// when they set their texts.
static void BM_GetUiTextAllKeys(benchmark::State& state)
{
    LanguageTable table;
    table.LoadLanguage(int(state.range(0)));
    QList<QByteArray> keys;
    for (const QByteArray& entry : table.Entries())
        keys.append(entry.left(entry.indexOf('[')));
    for (auto _ : state) {
        for (const QByteArray& key : keys)
            benchmark::DoNotOptimize(table.GetUiText(key));
    }
    state.SetItemsProcessed(state.iterations() * keys.size());
}
BENCHMARK(BM_GetUiTextAllKeys)->Arg(LanguageTable::English)->Arg(LanguageTable::TraditionalChinese);

BENCHMARK_MAIN();
