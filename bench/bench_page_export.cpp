// Exporting a sheet of four A4 pages at 96 DPI (arithmetic problems in blocks of 60) to PDF
// with the answer file: the whole export (drawing every page twice, the page pictures, both
// PDF files written), with the bytes per PDF page as a counter.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "PageBench.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataOneSet.h"
#include "page/output/PageExport.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExportSetData.h"
#include "testsupport/TempDir.h"

namespace {

class FourPages : public BenchPage {
public:
    FourPages() : BenchPage("bench_page_export") {
        int n = 0;
        while (page->GetPageCount() < 4) {
            CellDataOneSet block;
            for (int i = 0; i < 60; ++i, ++n) {
                CellBaseData cell;
                const std::wstring question =
                    std::to_wstring(10 + n % 89) + L"+" + std::to_wstring(n % 9 + 1) + L"=";
                cell.SetText(question, question + std::to_wstring(11 + n % 89 + n % 9));
                cell.SetCellTmpltName(L"CellBaseTemplete");
                block.PushData_OS(cell);
            }
            page->GetAllSet().AddNewBlock(block);
        }
    }
};

void BM_ExportFourPagesWithAnswersToPdf(benchmark::State& state) {
    FourPages sheet;
    TempDir dir("varnel_bench_export_");
    const std::wstring base = dir.path().wstring() + L"/sheet";
    ExportSetData options;
    options.m_DaanSave = 1;
    uintmax_t bytes = 0;
    for (auto _ : state) {
        const ExportResult result = ExportPdf(*sheet.page, options, base);
        if (!result.ok) {
            state.SkipWithError("export failed");
            return;
        }
        bytes = 0;
        for (const std::wstring& file : result.files)
            bytes += std::filesystem::file_size(WideToUtf8(file));
    }
    const int pages = sheet.page->GetPageCount();
    state.counters["pages"] = pages;
    state.counters["bytes_per_page"] = static_cast<double>(bytes) / (2.0 * pages);
}
BENCHMARK(BM_ExportFourPagesWithAnswersToPdf)->Unit(benchmark::kMillisecond);

}  // namespace
