// Block layout and rectangle-plane queries: laying out a block of 200 cells, and hit tests,
// range queries and neighbour lookups on a plane of 10,000 rectangles; pagination of a sheet
// of 20 A4 pages at 96 DPI.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/RectPlane.h"
#include "page/model/TempleteMap.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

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

// A template that measures every cell at 94 x 14, so that the sheet does not depend on fonts.
class FixedSizeTemplete final : public CellBaseTemplete {
public:
    explicit FixedSizeTemplete(const wchar_t* name) { m_TempleteName = name; }
    void CalculateCellRect(CDC*, CellBaseData*, CSize& question, CSize& answer) override {
        question = answer = {94, 14};
    }
};

// A page at 96 DPI filled with blocks of 24 cells until it has 20 pages.
class TwentyPages {
public:
    TwentyPages() {
        SetTivolkPtr(&bus);
        shell.SubscribeOn(bus);
        Add2TempleteMap(&cells);
        Add2TempleteMap(&titles);
        page = std::make_unique<PageData>();
        page->InitGeometry(96, 96);
        page->SetViewMargins({30, 60, 30, 60});
        page->SetVisibleArea({0, 0, 854, 720});
        page->SetDrawingArea({0, 0, 794, 600});
        CellDataOneSet block;
        for (int i = 0; i < 24; ++i) {
            CellBaseData cell;
            cell.SetText(L"12+34=", L"12+34=46");
            cell.SetCellTmpltName(L"Fixed");
            block.PushData_OS(cell);
        }
        while (page->GetPageCount() < 20)
            page->GetAllSet().AddNewBlock(block);
        page->UpdateScrollRange(page->GetVisibleArea());
    }
    ~TwentyPages() {
        page.reset();
        SetTivolkPtr(nullptr);
    }

    FakeTivolk bus;
    FakeLocalData shell;
    FixedSizeTemplete cells{L"Fixed"};
    FixedSizeTemplete titles{L"TitleCellTemplete"};
    std::unique_ptr<PageData> page;
};

// What drawing, printing and export ask of every page: its number, the blocks on it and the
// page at points of the view while the sheet scrolls through.
void BM_PaginateTwentyPages(benchmark::State& state) {
    TwentyPages sheet;
    PageData& page = *sheet.page;
    const int height = page.GetPrintableHeight();
    for (auto _ : state) {
        const int pages = page.GetPageCount();
        size_t blocks = 0;
        for (int k = 0; k < pages; ++k) {
            const int top = page.GetTopBlank() + k * height;
            blocks += page.GetBlocksInRect({0, top, page.GetPaperWidth(), top + height - 1}).size();
            page.SetScrollPos(0, top);
            benchmark::DoNotOptimize(page.GetFirstVisiblePage() + page.GetLastVisiblePage());
        }
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["blocks"] = static_cast<double>(sheet.page->GetAllSet().GetDataBlocks().size());
}
BENCHMARK(BM_PaginateTwentyPages);

// A new left blank: every block of the 20 pages is rescaled and laid out again.
void BM_RelayoutTwentyPagesForANewBlank(benchmark::State& state) {
    TwentyPages sheet;
    PageData& page = *sheet.page;
    int left = page.GetLeftBlank();
    for (auto _ : state) {
        left = left == 57 ? 97 : 57;
        page.SetBlanks(left, page.GetTopBlank(), page.GetRightBlank(), page.GetBottomBlank());
        page.SetPaperWidth(page.GetPaperWidth());
        benchmark::DoNotOptimize(page.GetPageCount());
    }
}
BENCHMARK(BM_RelayoutTwentyPagesForANewBlank)->Unit(benchmark::kMillisecond);

// Loading the page text of the 20 pages.
void BM_LoadTwentyPageText(benchmark::State& state) {
    TwentyPages sheet;
    const std::string text = sheet.page->GetAllSet().GenerateText();
    std::vector<CellDataOneSet*> blocks;
    for (auto _ : state) {
        sheet.page->GetAllSet().LoadText(text, blocks);
        benchmark::DoNotOptimize(blocks.size());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_LoadTwentyPageText)->Unit(benchmark::kMillisecond);

}  // namespace
