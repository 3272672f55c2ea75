#include "page/model/OutputScope.h"

#include <QFont>
#include <memory>

#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/CellPage.h"
#include "page/model/PageData.h"
#include "page/paint/CDC.h"
#include "page/paint/CellResource.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNoSampleColor = RGB(200, 200, 200);
const wchar_t kNoSampleText[] = L"无参考样题，请先生成题目！";

}  // namespace

OutputScope::OutputScope(PageData& page)
    : m_Page(page), m_OutputMode(page.GetOutputMode()), m_DoubleBuffer(page.GetDoubleBuffer()) {
    CellDataAllSet& sheet = page.GetAllSet();
    std::vector<CellDataOneSet*> blocks{sheet.GetTitleBlock()};
    blocks.insert(blocks.end(), sheet.GetDataBlocks().begin(), sheet.GetDataBlocks().end());
    for (CellDataOneSet* block : blocks)
        m_Shown.push_back(
            {block, block->GetTitleRes_OS()->GetShowTimu(), block->GetDataRes_OS()->GetShowTimu()});
    page.SetOutputMode(1);
    page.SetDoubleBuffer(0);
}

OutputScope::~OutputScope() {
    for (const Shown& shown : m_Shown) {
        shown.block->GetTitleRes_OS()->SetShowTimu(shown.title);
        shown.block->GetDataRes_OS()->SetShowTimu(shown.data);
    }
    m_Page.SetOutputMode(m_OutputMode);
    m_Page.SetDoubleBuffer(m_DoubleBuffer);
}

void OutputScope::SetShowTimu(int showQuestions) {
    for (const Shown& shown : m_Shown)
        shown.block->ShowTimu_OS(showQuestions);
}

void DrawSampleImage(PageData* page, CellDataOneSet& block, CDC* dc, const CRect& rect) {
    if (!dc)
        return;
    std::unique_ptr<OutputScope> scope;
    std::unique_ptr<CellPageScope> current;
    if (page) {
        scope = std::make_unique<OutputScope>(*page);
        current = std::make_unique<CellPageScope>(page);
        dc->SelectFont(page->GetPageFont());
    }
    // Samples are shown as they print: white, whatever the desktop's colours.
    dc->FillSolidRect(rect, kWhite);
    if (block.GetDataSize_OS() == 0) {
        const int saved = dc->SaveDC();
        QFont font = MakeFont(0, 400, false, false, L"宋体");
        font.setPointSize(22);
        dc->SelectFont(font);
        dc->SetTextColor(kNoSampleColor);
        dc->SetBkMode(TRANSPARENT);
        CRect box = rect;
        box.top = (rect.top + rect.bottom) / 2 - 20;
        dc->DrawText(kNoSampleText, box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->RestoreDC(saved);
        return;
    }
    block.DrawOneSet_OS(dc, rect, rect);
}
