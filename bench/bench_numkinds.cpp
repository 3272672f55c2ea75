// Walks and random draws of the integer range, the work an engine repeats for every operand,
// and whole walks of the decimal and the fraction range, as the formula and unit conversion
// rules walk a letter's or an amount's values.
#include <benchmark/benchmark.h>

#include "numkinds/FSRange.h"
#include "numkinds/XSRange.h"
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

ZSRange Filtered(int64_t from, int64_t to, const char* filter) {
    ZSRange r(from, to);
    r.SetFilterText(filter);
    return r;
}

// One whole walk of a range per iteration; count: the values it must visit. kAsks: the walk
// is given a stop that never says over, as an engine's walks are.
template <class Range, class Value, bool kAsks = false>
void WalkWhole(benchmark::State& state, const Range& range, int64_t count) {
    crt_srand(3);
    int64_t visited = 0;
    bool over = false;
    const ZSRange::WalkStop stop{[](void* flag) { return *static_cast<bool*>(flag); }, &over};
    for (auto _ : state) {
        Range r = range;
        Value v;
        ZSRange::StopCountdown countdown(stop);
        if (!(kAsks ? r.Rand(v, countdown) : r.Rand(v)))
            state.SkipWithError("no value");
        int64_t n = 1;
        while (kAsks ? r.Next(v, countdown) : r.Next(v))
            ++n;
        benchmark::DoNotOptimize(v);
        visited += n;
        if (n != count)
            state.SkipWithError("the walk missed values");
    }
    state.SetItemsProcessed(visited);
}

// 0.01 to 999.99 with a tenths digit other than 0: 1,000 × 90 decimals.
void BM_DecimalWalk(benchmark::State& state) {
    WalkWhole<XSRange, XiaoShu>(state, XSRange(2, 0, ZSRange(0, 999), Filtered(0, 99, "0_1022;")),
                                90000);
}
BENCHMARK(BM_DecimalWalk)->Unit(benchmark::kMillisecond);

void BM_DecimalWalkAskingAStop(benchmark::State& state) {
    WalkWhole<XSRange, XiaoShu, true>(
        state, XSRange(2, 0, ZSRange(0, 999), Filtered(0, 99, "0_1022;")), 90000);
}
BENCHMARK(BM_DecimalWalkAskingAStop)->Unit(benchmark::kMillisecond);

// Recurring decimals x.y(zw) for x below 100: the walk steps over the blocks a shorter form
// shows (0.1(21) is 0.(12), 0.0(00)).
void BM_RecurringDecimalWalk(benchmark::State& state) {
    WalkWhole<XSRange, XiaoShu>(state, XSRange(3, 2, ZSRange(0, 99), ZSRange(0, 999)), 81000);
}
BENCHMARK(BM_RecurringDecimalWalk)->Unit(benchmark::kMillisecond);

// Proper fractions in lowest terms with denominators 2 to 200 and whole parts 0 to 9.
void BM_FractionWalk(benchmark::State& state) {
    FSRange r;
    r.m_ZS = ZSRange(0, 9);
    r.m_FZ = ZSRange(1, 200);
    r.m_FM = ZSRange(2, 200);
    r.m_C = 9;
    WalkWhole<FSRange, FengShu>(state, r, 122310);
}
BENCHMARK(BM_FractionWalk)->Unit(benchmark::kMillisecond);

void BM_FractionWalkAskingAStop(benchmark::State& state) {
    FSRange r;
    r.m_ZS = ZSRange(0, 9);
    r.m_FZ = ZSRange(1, 200);
    r.m_FM = ZSRange(2, 200);
    r.m_C = 9;
    WalkWhole<FSRange, FengShu, true>(state, r, 122310);
}
BENCHMARK(BM_FractionWalkAskingAStop)->Unit(benchmark::kMillisecond);

}  // namespace
