// Walks and random draws of the integer range, the work an engine repeats for every operand.
#include <benchmark/benchmark.h>

#include "numkinds/ZSRange.h"
#include "platform/runtime/crt_rand.h"

namespace {

// 2,000,000 values whose units digit must be even: 1,000,000 admissible values.
ZSRange EvenUnits() {
    ZSRange r(0, 1999999);
    r.SetFilterText("0_341;");
    return r;
}

// One whole walk over the filtered range per iteration.
void BM_FilteredWalkOfAMillionValues(benchmark::State& state) {
    crt_srand(1);
    ZSRange r = EvenUnits();
    int64_t visited = 0;
    for (auto _ : state) {
        int v = 0;
        if (!r.Rand(v))
            state.SkipWithError("no value");
        int64_t count = 1;
        while (r.Next(v))
            ++count;
        benchmark::DoNotOptimize(v);
        visited += count;
        if (count != 1000000)
            state.SkipWithError("the walk missed values");
    }
    state.SetItemsProcessed(visited);
}
BENCHMARK(BM_FilteredWalkOfAMillionValues)->Unit(benchmark::kMillisecond);

// A fresh random first value per iteration, as an engine draws one operand per attempt.
void BM_RandomDrawFromAFilteredRange(benchmark::State& state) {
    crt_srand(2);
    ZSRange r(0, 999999);
    r.SetFilterText("0_341;1_682;");  // even units, odd tens: one value in four
    for (auto _ : state) {
        int v = 0;
        benchmark::DoNotOptimize(r.Rand(v));
        benchmark::DoNotOptimize(v);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RandomDrawFromAFilteredRange);

}  // namespace
