/*
 * Owns the blocks of a sheet, one title block held as a member and any number of data blocks on
 * the heap, and keeps their places in a plane. A block is numbered, measured and laid out before
 * it is placed, because its place is sized from its layout; then it is told the size it got.
 * Pointers to data blocks live in the block list, in the plane and in the page, so removing one
 * has to clear all three. The sheet is saved as a tree of named nodes and rebuilt from it, and
 * blocks that cannot keep their stored rectangle are placed again.
 */
#include "page/model/CellDataAllSet.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/PageSettings.h"
#include "page/model/TempleteMap.h"
#include "page/model/iPageControl.h"
#include "page/paint/CellResource.h"
#include "platform/runtime/MessageBox.h"

namespace {

constexpr const char* kFile = "page/CellDataAllSet";

using Plane = RectPlane<CellDataOneSet>;

// Coordinates are added up in 64 bits and brought back here, so a sum beyond the range stops at
// the limit instead of wrapping: 3000000000 becomes 2147483647.
int32_t ToPlane(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// A missing node gives an empty rectangle, which LoadText takes as a block without a place.
CRect ReadRect(const serialize_utf8* node) {
    if (!node)
        return {};
    return {node->get_attr_int("L"), node->get_attr_int("T"), node->get_attr_int("R"),
            node->get_attr_int("B")};
}

}  // namespace

CellDataAllSet::CellDataAllSet(iBlockPage& page) : m_Page(page) {
    // The page is kept by reference and handed to the blocks by address, so it must outlive this
    // object. The two templates are members, and their own destructors take them out of the map
    // again.
    m_TitleBlock.SetPageData_OS(&m_Page);
    Add2TempleteMap(&m_BaseTemplete);
    Add2TempleteMap(&m_TitleTemplete);
    m_Msg.Subscribe<MSG_IDLE, &CellDataAllSet::f_MSG_IDLE>(this);
}

CellDataAllSet::~CellDataAllSet() {
    // The page is being destroyed: the blocks no longer report to it.
    m_TitleBlock.SetPageData_OS(nullptr);
    for (CellDataOneSet* block : m_DataBlocks) {
        block->SetPageData_OS(nullptr);
        delete block;
    }
    m_DataBlocks.clear();
    m_Plane.Clear();
}

intptr_t CellDataAllSet::f_MSG_IDLE() {
    return -1;
}

// False for null and for the title block, which is not in the list. Only addresses are compared;
// the block itself is not read.
bool CellDataAllSet::IsDataBlock(const CellDataOneSet* block) const {
    return block &&
           std::find(m_DataBlocks.begin(), m_DataBlocks.end(), block) != m_DataBlocks.end();
}

void CellDataAllSet::RefreshControl() {
    if (iPageControl* control = m_Page.GetControl()) {
        control->UpdateCellToolbar();
        control->UpdateWnd();
    }
}

void CellDataAllSet::Forget(const CellDataOneSet* block) {
    m_Page.ForgetBlock(block);
}

// Asks nothing and redraws nothing. It empties the whole plane, so the title block loses its place
// as well, unlike in ClearPage.
void CellDataAllSet::ClearBlocks() {
    for (CellDataOneSet* block : m_DataBlocks) {
        // The page must drop its references while the block still exists.
        Forget(block);
        delete block;
    }
    m_DataBlocks.clear();
    m_Plane.Clear();
}

// Fills the title block from the settings but neither measures nor places it; RelayoutTitle does
// that and has to follow.
void CellDataAllSet::BuildTitleBlock() {
    const PageSettingsData& settings = m_Page.GetSettings();
    m_bTitleShow = settings.headShown ? 1 : 0;

    CellResource* titleRes = m_TitleBlock.GetTitleRes_OS();
    titleRes->LoadFromFontSettingsData(settings.headTitleFont);
    titleRes->SetTextAlignment(ALIGN_CENTER | ALIGN_TOP);
    titleRes->SetColsPerLine(1);
    CellBaseData* title = m_TitleBlock.GetTitleData_OS();
    title->SetTimu(settings.title);
    title->SetDaan(settings.titleDaan.empty() ? settings.title : settings.titleDaan);
    title->SetCellTmpltName(L"TitleCellTemplete");

    CellResource* dataRes = m_TitleBlock.GetDataRes_OS();
    dataRes->LoadFromFontSettingsData(settings.headContentFont);
    dataRes->SetTextAlignment(ALIGN_CENTER | ALIGN_TOP);
    m_TitleBlock.ClearAll_OS();
    unsigned lines = 0;
    for (const HeadLineData& line : settings.headLines) {
        if (!line.enabled)
            continue;
        CellBaseData cell;
        cell.SetTimu(line.text);
        cell.SetDaan(L"  ");  // the answer sheet keeps the head lines blank
        cell.SetCellTmpltName(L"CellBaseTemplete");
        m_TitleBlock.PushData_OS(cell);
        ++lines;
    }
    // One column for each enabled head line: three enabled lines out of five give 3.
    dataRes->SetColsPerLine(lines);
}

// The mode goes to the title block as well as the data blocks. With noRedraw set the final view
// update is left to the caller.
void CellDataAllSet::ShowTimuAll(int mode, int noRedraw) {
    iPageControl* control = m_Page.GetControl();
    if (control) {
        // An edit has to end before the mode changes, because a template writes the edited text to
        // the side shown at that moment.
        control->EndCellEdit();
        if (!control->ViewHasFocus())
            control->FocusView();
        control->UpdateWnd();
    }
    m_ShowTimu = mode;
    m_TitleBlock.ShowTimu_OS(mode);
    for (CellDataOneSet* block : m_DataBlocks)
        block->ShowTimu_OS(mode);
    if (!noRedraw && control)
        control->UpdateView();
}

// Only the data blocks are shuffled, not the title block. An open edit ends first, since it
// belongs to a cell whose position may change.
void CellDataAllSet::RandOrderBlocks() {
    iPageControl* control = m_Page.GetControl();
    if (control) {
        control->EndCellEdit();
        if (!control->ViewHasFocus())
            control->FocusView();
    }
    for (CellDataOneSet* block : m_DataBlocks)
        block->RandOrder_OS();
    if (control)
        control->UpdateView();
}

// An empty sheet counts as confirmed without a question, as the test on the left decides first.
bool CellDataAllSet::ConfirmClear() {
    return m_DataBlocks.empty() ||
           plat::MessageBox(L"是否 清空 已生成的题目？", L"清空确认!!",
                            plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES;
}

void CellDataAllSet::ClearPage() {
    if (!ConfirmClear())
        return;
    for (CellDataOneSet* block : m_DataBlocks) {
        // Removed one by one instead of clearing the plane, so that the title block keeps its
        // place.
        m_Plane.Remove(block);
        Forget(block);
        delete block;
    }
    m_DataBlocks.clear();
    if (iPageControl* control = m_Page.GetControl())
        control->UpdateWnd();
}

// Serves the title block as well as data blocks. A block without a place is left as it is, even
// after the user has agreed.
void CellDataAllSet::DeleteBlock(CellDataOneSet* block) {
    if (plat::MessageBox(L"是/否 删除该版块？", L"删除版块确认",
                         plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
        return;
    if (m_Page.GetPressedBlock() == block)
        m_Page.SetPressedBlock(nullptr);
    if (!m_Plane.Remove(block))
        return;
    Forget(block);
    auto it = std::find(m_DataBlocks.begin(), m_DataBlocks.end(), block);
    // Only blocks in the list are on the heap and may be deleted. The title block is a member, so
    // it is hidden instead.
    if (it != m_DataBlocks.end()) {
        delete block;
        m_DataBlocks.erase(it);
    } else {
        m_bTitleShow = 0;  // the title block stays in the model, hidden
    }
    PackBlocksUp();
}

bool CellDataAllSet::GetBlockRect(const CellDataOneSet* block, CRect& rect) const {
    return m_Plane.RectOf(block, rect);
}

// Closes the gaps left in the plane and gives the view the focus back. The blocks keep their inner
// layout, so nothing is measured again.
void CellDataAllSet::PackBlocksUp() {
    m_Plane.Compact(m_BlockGap);
    if (iPageControl* control = m_Page.GetControl()) {
        control->UpdateCellToolbar();
        control->UpdateWnd();
        control->FocusView();
    }
}

// Looks for the cell by its address, so a copy of a cell is not found. The title block is searched
// first.
CellDataOneSet* CellDataAllSet::FindBlockOfCell(const CellBaseData* cell) {
    if (!cell)
        return nullptr;
    if (m_TitleBlock.HoldsCell_OS(cell))
        return &m_TitleBlock;
    for (CellDataOneSet* block : m_DataBlocks) {
        if (block->HoldsCell_OS(cell))
            return block;
    }
    return nullptr;
}

// Needs a block that is already laid out, since the size comes from its layout. At the bottom it
// goes below the lowest block, otherwise to the top, where the others are pushed away. When
// placing at the bottom fails, the block's former place is already gone, so the caller must deal
// with a block that has none.
bool CellDataAllSet::PlaceBlock(CellDataOneSet* block, bool atBottom) {
    if (!block)
        return false;
    const CSize size = block->GetOneSetCSize_OS();
    const int64_t width = std::min(size.cx, m_Page.GetPrintableWidth());
    bool placed;
    if (atBottom) {
        // Taken out first so that its own old place does not count as the lowest. With a gap of 10
        // and a lowest bottom of 200, a block 50 high then goes from 210 to 260; on an empty plane
        // it starts at 0.
        m_Plane.Remove(block);
        const int64_t lowest = m_Plane.LowestBottom();
        const int64_t top = lowest == 0 ? 0 : lowest + m_BlockGap;
        placed = m_Plane.Place(block, {0, ToPlane(top), ToPlane(width), ToPlane(top + size.cy)});
    } else {
        placed = m_Plane.MoveAndPush(block, m_BlockGap - 1, {0, 0, ToPlane(width), size.cy});
    }
    if (!placed)
        SendDiagnostic(kFile, "CellDataAllSet::PlaceBlock", __LINE__, "placed");
    return placed;
}

// For a block that already has its place: the width comes from the plane and the cells are fitted
// into it. Numbering comes before measuring because the measured texts include the index prefix,
// and measuring comes before the layout that uses the sizes.
void CellDataAllSet::LayoutToPlace(CellDataOneSet* block) {
    CRect rect;
    GetBlockRect(block, rect);
    block->ReCalcIndex_OS();
    block->CalculateCellMaxSize_OS();
    block->LayoutCellsToPlane_OS(rect.Width(), false);
    block->CalcMaxTopLeft_OS(rect.Size());
}

// The old place goes first in any case, so a hidden title block no longer takes up room. On that
// path the controls are not refreshed.
void CellDataAllSet::RelayoutTitle() {
    m_Plane.Remove(&m_TitleBlock);
    if (!m_bTitleShow)
        return;
    m_TitleBlock.ReCalcIndex_OS();
    m_TitleBlock.CalculateCellMaxSize_OS();
    m_TitleBlock.LayoutCellsToPlane_OS(m_Page.GetPrintableWidth(), false);
    PlaceBlock(&m_TitleBlock, false);
    CRect rect;
    GetBlockRect(&m_TitleBlock, rect);
    m_TitleBlock.CalcMaxTopLeft_OS(rect.Size());
    RefreshControl();
}

// Mode 0 lays the cells out in the present width and leaves the place alone. Mode 1 also fits the
// height of the place to the cells. Modes 2 and 3 use the full printable width and move the block
// to the top or the bottom. Any other value only numbers and measures, without a refresh.
void CellDataAllSet::RelayoutBlock(int mode, CellDataOneSet* block) {
    if (!block)
        return;
    block->ReCalcIndex_OS();
    block->CalculateCellMaxSize_OS();
    CRect rect;
    const bool hasPlace = GetBlockRect(block, rect);
    switch (mode) {
        case 0:
            block->LayoutCellsToPlane_OS(rect.Width(), false);
            break;
        case 1:
            block->LayoutCellsToPlane_OS(rect.Width(), false);
            // A block without a place (the hidden title) is not given one here.
            if (hasPlace) {
                // The top edge stays and the bottom follows the new layout: top 100 and a height
                // of 80 give 180. Blocks in the way are pushed.
                const int64_t bottom = int64_t{rect.top} + block->GetOneSetCSize_OS().cy;
                m_Plane.MoveAndPush(block, m_BlockGap - 1,
                                    {rect.left, rect.top, rect.right, ToPlane(bottom)});
            }
            break;
        case 2:
        case 3:
            block->LayoutCellsToPlane_OS(m_Page.GetPrintableWidth(), false);
            PlaceBlock(block, mode == 3);
            break;
        default:
            return;
    }
    // Read again because the modes above may have moved the block, and emptied first so that a
    // block without a place gets size 0 and not its earlier rectangle.
    rect = {};
    GetBlockRect(block, rect);
    block->CalcMaxTopLeft_OS(rect.Size());
    RefreshControl();
}

// The list owns the copy; the caller gets a pointer for use only, or null when the block does not
// fit. The settings of the page replace the fonts and columns that the source brought along. The
// block becomes active only after it has its place.
CellDataOneSet* CellDataAllSet::AddNewBlock(const CellDataOneSet& source) {
    auto* block = new CellDataOneSet(source);
    block->SetPageData_OS(&m_Page);
    m_DataBlocks.push_back(block);
    const PageSettingsData& settings = m_Page.GetSettings();
    CellResource* titleRes = block->GetTitleRes_OS();
    titleRes->LoadFromFontSettingsData(settings.sectionTitleFont);
    titleRes->SetColsPerLine(1);
    CellResource* dataRes = block->GetDataRes_OS();
    dataRes->LoadFromFontSettingsData(settings.sectionContentFont);
    dataRes->SetTextAlignment(ALIGN_LEFT | ALIGN_TOP);
    dataRes->SetColsPerLine(0);
    block->ReCalcIndex_OS();
    block->CalculateCellMaxSize_OS();
    block->LayoutCellsToPlane_OS(m_Page.GetPrintableWidth(), false);
    if (!PlaceBlock(block, true)) {
        // Taller than the plane: a block without a place could be neither seen nor deleted.
        m_DataBlocks.pop_back();
        delete block;
        return nullptr;
    }
    CRect rect;
    GetBlockRect(block, rect);
    block->CalcMaxTopLeft_OS(rect.Size());
    RefreshControl();
    m_Page.SetActiveBlock(block, true);
    return block;
}

// Appends to what the text already holds and returns the same string, so the caller empties it
// first if needed.
std::wstring& CellDataAllSet::PageToString(std::wstring& text, int showQuestions) {
    // A hidden title block is not on the sheet, so its text is not either.
    if (m_bTitleShow)
        text += m_TitleBlock.ToString_OS(showQuestions);
    for (CellDataOneSet* block : m_DataBlocks)
        text += block->ToString_OS(showQuestions);
    return text;
}

// A block without a place, such as the hidden title block, is written with four zeros. LoadText
// reads them as an empty rectangle and finds it a new place if it is to be shown.
void CellDataAllSet::WriteBlock(serialize_utf8* node, CellDataOneSet* block) {
    if (!node)
        return;
    CRect rect;
    if (!GetBlockRect(block, rect))
        rect = {};
    node->set_attr_int("L", rect.left);
    node->set_attr_int("T", rect.top);
    node->set_attr_int("R", rect.right);
    node->set_attr_int("B", rect.bottom);
    block->Generate_serialize_utf8(node);
}

std::string CellDataAllSet::GenerateText() {
    serialize_utf8 root("SUBJECT");
    serialize_utf8* parameter = root.add_child("PARAMETER");
    parameter->set_attr_int("M_PAGELEFTBLANK", m_Page.GetLeftBlank());
    parameter->set_attr_int("M_PAGERIGHTBLANK", m_Page.GetRightBlank());
    parameter->set_attr_int("M_PAGETOPBLANK", m_Page.GetTopBlank());
    parameter->set_attr_int("M_PAGEBOTTOMBLANK", m_Page.GetBottomBlank());
    parameter->set_attr_int("M_BTITLESHOW", m_bTitleShow);
    // The title block is written even when hidden, so its contents survive; M_BTITLESHOW tells
    // whether it appears.
    WriteBlock(root.add_child("HEADOS"), &m_TitleBlock);
    WriteDataBlocks(root);
    return root.generate(false);
}

// The numbers run from 0 without a gap, which LoadText relies on, as it stops at the first missing
// one.
void CellDataAllSet::WriteDataBlocks(serialize_utf8& root) {
    for (size_t i = 0; i < m_DataBlocks.size(); ++i)
        WriteBlock(root.add_child("DATAOS_" + std::to_string(i)), m_DataBlocks[i]);
}

// Leaves out the page parameters and the title block. Without data blocks the result is an empty
// string, not an empty root.
std::string CellDataAllSet::GenerateDataText() {
    if (m_DataBlocks.empty())
        return std::string();
    serialize_utf8 root("SUBJECT");
    WriteDataBlocks(root);
    return root.generate(false);
}

// The present blocks go before the text is parsed, so after a false result the sheet has no data
// blocks and newBlocks is empty. The pointers in newBlocks belong to this object and the caller
// must not delete them.
bool CellDataAllSet::LoadText(const std::string& text, std::vector<CellDataOneSet*>& newBlocks) {
    newBlocks.clear();
    ClearBlocks();
    serialize_utf8 root;
    if (!root.load(text))
        return false;

    // The first child of each name, so that a text of many blocks loads in n log n.
    std::unordered_map<std::string, serialize_utf8*> children;
    for (serialize_utf8* child : root.children())
        children.emplace(child->get_name(), child);
    const auto find = [&children](const std::string& name) -> serialize_utf8* {
        auto it = children.find(name);
        return it == children.end() ? nullptr : it->second;
    };

    // A text without this node, such as one from GenerateDataText, gives 0 for each number: no
    // blanks and a hidden title block.
    const serialize_utf8* parameter = find("PARAMETER");
    const auto number = [parameter](const char* name) {
        return parameter ? parameter->get_attr_int(name) : 0;
    };
    m_Page.SetBlanks(number("M_PAGELEFTBLANK"), number("M_PAGETOPBLANK"),
                     number("M_PAGERIGHTBLANK"), number("M_PAGEBOTTOMBLANK"));
    m_bTitleShow = number("M_BTITLESHOW") > 0 ? 1 : 0;
    m_Plane.SetWidth(m_Page.GetPrintableWidth());  // the plane is empty: nothing is rescaled

    // Blocks whose stored rectangle the plane refuses (or that is empty) get a new place
    // once every other block has its own.
    std::vector<CellDataOneSet*> homeless;
    const auto place = [this, &homeless](CellDataOneSet* block, const CRect& rect) {
        if (rect.IsRectEmpty() || !m_Plane.Place(block, rect)) {
            homeless.push_back(block);
            return false;
        }
        return true;
    };

    serialize_utf8* head = find("HEADOS");
    m_TitleBlock.Load_serialize_utf8(head);
    // The flag is tested first, so a hidden title block is neither placed nor added to the
    // homeless ones. The title is offered its rectangle before any data block.
    if (m_bTitleShow && place(&m_TitleBlock, ReadRect(head)))
        LayoutToPlace(&m_TitleBlock);

    for (int i = 0;; ++i) {
        serialize_utf8* node = find("DATAOS_" + std::to_string(i));
        if (!node)
            break;
        auto* block = new CellDataOneSet();
        block->SetPageData_OS(&m_Page);
        m_DataBlocks.push_back(block);
        newBlocks.push_back(block);
        const bool placed = place(block, ReadRect(node));
        // Loaded whether or not it was placed, because a homeless block needs its cells before it
        // can be measured and placed below.
        block->Load_serialize_utf8(node);
        if (placed)
            LayoutToPlace(block);
    }

    // The title goes to the top and pushes the others down, while data blocks go below the lowest
    // one in their stored order. If even that fails, the title is hidden and a data block is
    // dropped.
    for (CellDataOneSet* block : homeless) {
        const bool title = block == &m_TitleBlock;
        SendDiagnostic(
            kFile, "CellDataAllSet::LoadText", __LINE__,
            title ? "title block placed again at the top" : "block placed again at the bottom");
        block->ReCalcIndex_OS();
        block->CalculateCellMaxSize_OS();
        block->LayoutCellsToPlane_OS(m_Page.GetPrintableWidth(), false);
        if (PlaceBlock(block, !title)) {
            CRect rect;
            GetBlockRect(block, rect);
            block->CalcMaxTopLeft_OS(rect.Size());
        } else if (title) {
            m_bTitleShow = 0;
        } else {
            // Taken out of both lists before it is deleted, so that the caller does not receive a
            // pointer to a deleted block.
            std::erase(m_DataBlocks, block);
            std::erase(newBlocks, block);
            delete block;
        }
    }
    RefreshControl();
    return true;
}

void CellDataAllSet::NotifySysColorChange() {
    BroadcastSysColorChange();
}
