// Block layout and rectangle-plane queries: laying out a block of 200 cells, and hit tests,
// range queries and neighbour lookups on a plane of 10,000 rectangles.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "page/CellBaseData.h"
#include "page/CellDataOneSet.h"
#include "page/RectPlane.h"

namespace {

void BM_LayoutBlockOf200Cells(benchmark::State& state) {
    CellDataOneSet block;
    for (int i = 0; i < 200; ++i) {
        CellBaseData cell;
        cell.SetText(L"12+34=", L"12+34=46");
        block.PushData_OS(cell);
    }
    block.GetTitleRes_OS()->SetCellCSize({300, 30});
    block.GetDataRes_OS()->SetCellCSize({100, 20});
    for (auto _ : state) {
        block.LayoutCellsToPlane_OS(794, false);
        benchmark::DoNotOptimize(block.GetOneSetCSize_OS());
    }
}
BENCHMARK(BM_LayoutBlockOf200Cells);

struct Obj {};

// 100 columns x 100 rows of 30 x 20 rectangles, 10 apart.
class TenThousand {
public:
    TenThousand() : objects(10000) {
        plane.SetWidth(4096);
        for (int i = 0; i < 10000; ++i) {
            const int left = 10 + (i % 100) * 40, top = 10 + (i / 100) * 30;
            plane.Place(&objects[static_cast<size_t>(i)], {left, top, left + 30, top + 20});
        }
    }
    RectPlane<Obj> plane;
    std::vector<Obj> objects;
};

void BM_PlaneHitTest10k(benchmark::State& state) {
    TenThousand grid;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, 4000), y(0, 3010);
    for (auto _ : state) {
        const int px = x(random), py = y(random);
        benchmark::DoNotOptimize(grid.plane.Query({px, py, px, py}));
    }
}
BENCHMARK(BM_PlaneHitTest10k);

void BM_PlaneVisibleRange10k(benchmark::State& state) {
    TenThousand grid;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> y(0, 2400);
    for (auto _ : state) {
        const int top = y(random);
        benchmark::DoNotOptimize(grid.plane.Query({0, top, 1000, top + 600}));
    }
}
BENCHMARK(BM_PlaneVisibleRange10k);

void BM_PlaneNeighbours10k(benchmark::State& state) {
    TenThousand grid;
    size_t i = 0;
    for (auto _ : state) {
        Obj* obj = &grid.objects[i++ % grid.objects.size()];
        benchmark::DoNotOptimize(grid.plane.Right(obj));
        benchmark::DoNotOptimize(grid.plane.Down(obj));
    }
}
BENCHMARK(BM_PlaneNeighbours10k);

}  // namespace
