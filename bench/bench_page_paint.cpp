// Painting one A4 page at 96 DPI with 60 cells into a bitmap: rendered for output (export and
// print: white page, cells only) and as the screen shows it (outlines, handles, the active
// block's frame and current cell).
#include <benchmark/benchmark.h>

#include <QImage>

#include "PageBench.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/paint/CDC.h"

namespace {

class OnePage : public BenchPage {
public:
    OnePage() : BenchPage("bench_page_paint") {
        page->SetViewMargins({30, 60, 30, 60});
        CellDataOneSet block;
        for (int i = 0; i < 60; ++i) {
            CellBaseData cell;
            const std::wstring question =
                std::to_wstring(10 + i) + L"+" + std::to_wstring(i % 9 + 1) + L"=";
            cell.SetText(question, question + std::to_wstring(11 + i + i % 9));
            cell.SetCellTmpltName(L"CellBaseTemplete");
            block.PushData_OS(cell);
        }
        CellDataOneSet* placed = page->GetAllSet().AddNewBlock(block);
        placed->GotoCell_OS(placed->GetCell_OS(7), 1);
        image = QImage(page->GetPaperWidth(), page->GetPaperHeight(), QImage::Format_RGB32);
    }
    void Paint() {
        CDC dc(&image);
        page->DrawPage(&dc, nullptr, {0, 0, image.width(), image.height()});
    }

    QImage image;
};

void BM_PaintA4PageOf60CellsForOutput(benchmark::State& state) {
    OnePage sheet;
    sheet.page->SetOutputMode(1);
    for (auto _ : state) {
        sheet.Paint();
        benchmark::DoNotOptimize(sheet.image.constBits());
    }
}
BENCHMARK(BM_PaintA4PageOf60CellsForOutput)->Unit(benchmark::kMillisecond);

void BM_PaintA4PageOf60CellsOnScreen(benchmark::State& state) {
    OnePage sheet;
    for (auto _ : state) {
        sheet.Paint();
        benchmark::DoNotOptimize(sheet.image.constBits());
    }
}
BENCHMARK(BM_PaintA4PageOf60CellsOnScreen)->Unit(benchmark::kMillisecond);

}  // namespace
