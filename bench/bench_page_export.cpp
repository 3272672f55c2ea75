// Exporting a sheet of four A4 pages at 96 DPI to PDF with the answer file: the whole export
// (drawing every page twice, the page pictures, both PDF files written), with the bytes per PDF
// page and the process's peak resident memory as counters (run one case a process for the
// peak of that case alone: --benchmark_filter=encoders:2). The sheet is coloured as the
// program draws one: arithmetic problems in blocks of 60, each with its index "[n] " in the
// number colour (RGB(0,128,64)) and, on the answer pages, its result in the answer colour
// (red).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <string>

#include "PageBench.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/TempleteMap.h"
#include "page/output/PageExport.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"
#include "platform/base/Utf8Codec.h"
#include "platform/crindle/ExportSetData.h"
#include "testsupport/TempDir.h"

namespace {

// One line as the rule templates draw it: the index in the number colour, the question in the
// text colour and, when the answer shows, the result after it in the answer colour.
class ColouredTemplete final : public CellBaseTemplete {
public:
    ColouredTemplete() { m_TempleteName = L"BenchColouredTemplete"; }

    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override {
        CellResource* resource = cell->GetCellResPtr();
        const QFont old = dc->SelectFont(resource->GetFont());
        questionSize = dc->GetTextExtent(cell->GetTimu(1));
        answerSize = dc->GetTextExtent(cell->GetDaan(1));
        dc->SelectFont(old);
    }

    void DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int, int) override {
        CellResource* resource = cell->GetCellResPtr();
        const QFont old = dc->SelectFont(resource->GetFont());
        const int oldMode = dc->SetBkMode(TRANSPARENT);
        int x = rect->left;
        const auto piece = [&](const std::wstring& text, COLORREF colour) {
            dc->SetTextColor(colour);
            dc->ExtTextOut(x, rect->top, ETO_CLIPPED, rect, text);
            x += dc->GetTextExtent(text).cx;
        };
        if (resource->GetShowIdx())
            piece(L"[" + std::to_wstring(cell->GetIdx()) + L"] ", resource->GetTextNumberColor());
        const std::wstring question = cell->GetTimu(0);
        piece(question, resource->GetTextColor());
        const std::wstring answer = cell->GetDaan(0);
        if (!resource->GetShowTimu() && answer.size() > question.size())
            piece(answer.substr(question.size()), resource->GetAnswerTextColor());
        dc->SetBkMode(oldMode);
        dc->SelectFont(old);
    }
};

class FourPages : public BenchPage {
public:
    FourPages() : BenchPage("bench_page_export") {
        Add2TempleteMap(&templete);
        int n = 0;
        while (page->GetPageCount() < 4) {
            CellDataOneSet block;
            block.ShowIdx_OS(1);
            for (int i = 0; i < 60; ++i, ++n) {
                CellBaseData cell;
                const std::wstring question = std::to_wstring(10 + n % 89) + L"\uFF0B" +
                                              std::to_wstring(n % 9 + 1) + L"\uFF1D";
                cell.SetText(question, question + std::to_wstring(11 + n % 89 + n % 9));
                cell.SetCellTmpltName(templete.GetTempleteName());
                block.PushData_OS(cell);
            }
            page->GetAllSet().AddNewBlock(block);
        }
    }

    ColouredTemplete templete;
};

void BM_ExportFourPagesWithAnswersToPdf(benchmark::State& state) {
    FourPages sheet;
    TempDir dir("varnel_bench_export_");
    const std::wstring base = dir.path().wstring() + L"/sheet";
    ExportSetData options;
    options.m_DaanSave = 1;
    uintmax_t bytes = 0;
    for (auto _ : state) {
        const ExportResult result =
            ExportPdf(*sheet.page, options, base, static_cast<int>(state.range(0)));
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
    // The peak of the whole process so far (Linux counts it in kilobytes).
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}
// The argument is the number of encoder threads: 0, the calling thread does everything; 2, as
// the program exports on a machine of two processors or more.
BENCHMARK(BM_ExportFourPagesWithAnswersToPdf)
    ->ArgName("encoders")
    ->Arg(0)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
