/*
 * Puts the page into output drawing for a scope and restores each block's question/answer switches
 * afterwards. The constructor records two switches per block, SetShowTimu goes over the recorded
 * blocks, and the destructor writes the saved values back, so those blocks must outlive the scope.
 */
#include "page/model/OutputScope.h"

#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/paint/CellResource.h"

OutputScope::OutputScope(PageData& page) : m_Mode(page) {
    CellDataAllSet& sheet = page.GetAllSet();
    // The title block is not reached through GetDataBlocks, so it goes in first.
    std::vector<CellDataOneSet*> blocks{sheet.GetTitleBlock()};
    blocks.insert(blocks.end(), sheet.GetDataBlocks().begin(), sheet.GetDataBlocks().end());
    for (CellDataOneSet* block : blocks)
        m_Shown.push_back(
            {block, block->GetTitleRes_OS()->GetShowTimu(), block->GetDataRes_OS()->GetShowTimu()});
}

OutputScope::~OutputScope() {
    for (const Shown& shown : m_Shown) {
        shown.block->GetTitleRes_OS()->SetShowTimu(shown.title);
        shown.block->GetDataRes_OS()->SetShowTimu(shown.data);
    }
    // m_Mode sets the modes back after this.
}

void OutputScope::SetShowTimu(int showQuestions) {
    for (const Shown& shown : m_Shown)
        shown.block->ShowTimu_OS(showQuestions);
}

void DrawSampleImage(PageData* page, CellDataOneSet& block, CDC* dc, const CRect& rect) {
    block.DrawSample_OS(dc, rect, page);
}
