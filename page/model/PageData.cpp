/*
 * Holds the geometry of the sheet and links its blocks, the page control and the cell templates.
 * Paper size and blanks give the printable width, which sets the width of the block plane and so
 * the layout of the blocks. Points pass from view to sheet by the scroll offset, from sheet to
 * plane by the left and top blanks, and from there to a block by its rectangle. InitGeometry has
 * to run before lengths in millimetres can be converted. Most services for templates are passed on
 * to the control, with a fixed answer when there is none.
 */
#include "page/model/PageData.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/iPageControl.h"
#include "page/paint/CDC.h"
#include "platform/runtime/InputState.h"

namespace {

constexpr const char* kFile = "page/PageData";

int ToInt(int64_t v) {
    return static_cast<int>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// 1 + floor(mm x density), the blank of a length in millimetres.
int Pixels(double mm, double density) {
    // At 96 DPI the density is 960 / 254 = 3.78 pixels per mm, so 15 mm gives 56.69, floored to
    // 56, plus 1 = 57. The clamp keeps the cast to int within range.
    return 1 + static_cast<int>(std::floor(std::clamp(mm * density, -1e9, 1e9)));
}

// Both blanks of an axis, each at least 0, leaving at least 1 pixel of the paper; blanks
// that would leave less shrink in proportion.
void ClampPair(int& first, int& second, int paper) {
    first = std::max(first, 0);
    second = std::max(second, 0);
    const int64_t room = std::max(paper - 1, 0);
    const int64_t sum = int64_t{first} + second;
    if (sum <= room)
        return;
    // With paper 101 and blanks 150 and 50, room is 100 and sum 200: first becomes 150 * 100 / 200
    // = 75 and second takes the other 25. Taking the rest, not a second division, makes the two
    // add up to room exactly; 64 bits hold the product.
    first = static_cast<int>(int64_t{first} * room / sum);
    second = static_cast<int>(room - first);
}

// The sign on a block that a moved block would push: a green arrow pointing down on white
// (white is drawn transparent).
QImage MakePageBitmap() {
    QImage image(15, 15, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QRgb green = qRgb(34, 177, 76);
    for (int y = 1; y < 8; ++y) {
        for (int x = 5; x <= 9; ++x)
            image.setPixel(x, y, green);
    }
    // The head narrows by one pixel on each side per row, from 13 pixels wide (x 1 to 13) down to
    // 3 (x 6 to 8).
    for (int row = 0; row < 6; ++row) {
        for (int x = 1 + row; x <= 13 - row; ++x)
            image.setPixel(x, 8 + row, green);
    }
    return image;
}

}  // namespace

PageData::PageData()
    : m_AllSet(*this),
      m_PageFont(MakeFont(14, 500, false, false, L"Arial")),
      m_PageBitmap(MakePageBitmap()) {
    m_Settings.LoadPageSettings(kSettingsPath);
    m_Msg.Subscribe<MSG_IDLE, &PageData::f_MSG_IDLE>(this);
}

PageData::~PageData() {
    // Cleared before the blocks go, so that anything that comes back to this page meanwhile, such
    // as ForgetCell, finds no control to call.
    m_pControl = nullptr;  // the control is going away with the page
    m_AllSet.ClearBlocks();
}

intptr_t PageData::f_MSG_IDLE() {
    return -1;
}

void PageData::RefreshControl() {
    if (m_pControl)
        m_pControl->UpdateWnd();
}

// Geometry

void PageData::InitGeometry(int dpiX, int dpiY) {
    m_DpiX = dpiX > 0 ? dpiX : 96;
    m_DpiY = dpiY > 0 ? dpiY : 96;
    m_DensityX = dpiX * 10 / 254.0;
    m_DensityY = dpiY * 10 / 254.0;
    const double x = m_DensityX;
    // The paper size must be set before SetBlanks, which limits the blanks against it.
    // SetPaperWidth comes last because it derives the plane width from paper and blanks.
    m_PaperHeight = Pixels(297, m_DensityY);
    m_PaperWidth = Pixels(210, x);
    SetBlanks(Pixels(15, x), Pixels(20, x), Pixels(15, x), Pixels(15, x));
    SetPaperWidth(m_PaperWidth);
}

void PageData::LoadSettingsData() {
    m_Settings.LoadPageSettings(kSettingsPath);
    const double x = m_DensityX;
    // trunc(mm x density) + 1; every blank is measured with the horizontal density.
    const auto blank = [x](int mm) {
        return 1 + static_cast<int>(std::trunc(std::clamp(mm * x, -1e9, 1e9)));
    };
    SetBlanks(blank(m_Settings.leftBlank), blank(m_Settings.topBlank), blank(m_Settings.rightBlank),
              blank(m_Settings.bottomBlank));
    // The paper width is unchanged, but new blanks change the printable width; this call passes it
    // to the plane and lays the blocks out again.
    SetPaperWidth(m_PaperWidth);
    m_AllSet.BuildTitleBlock();
}

void PageData::SaveSettingsData() {
    if (m_DensityX > 0) {
        // The truncation undoes the extra pixel added on loading: 15 mm is held as 57 pixels at 96
        // DPI, and 57 / 3.78 = 15.08 gives 15 again. Before the density is known the stored
        // millimetres are left as they are.
        const auto mm = [this](int blank) { return static_cast<int>(blank / m_DensityX); };
        m_Settings.leftBlank = mm(m_LeftBlank);
        m_Settings.topBlank = mm(m_TopBlank);
        m_Settings.rightBlank = mm(m_RightBlank);
        m_Settings.bottomBlank = mm(m_BottomBlank);
    }
    m_Settings.SavePageSettings(kSettingsPath);
}

// Blanks are limited against the current paper size, so this has to run again whenever the paper
// changes. Left and right share the width, top and bottom the height.
void PageData::SetBlanks(int left, int top, int right, int bottom) {
    ClampPair(left, right, m_PaperWidth);
    ClampPair(top, bottom, m_PaperHeight);
    m_LeftBlank = left;
    m_TopBlank = top;
    m_RightBlank = right;
    m_BottomBlank = bottom;
}

int PageData::GetPrintableWidth() const {
    // At least 1, so that the page arithmetic can divide by the printable size.
    return std::max(1, m_PaperWidth - m_LeftBlank - m_RightBlank);
}

int PageData::GetPrintableHeight() const {
    return std::max(1, m_PaperHeight - m_TopBlank - m_BottomBlank);
}

void PageData::SetPaperWidth(int width) {
    m_PaperWidth = width;
    // Limits the blanks again, now against the new paper width, before the printable width is
    // read.
    SetBlanks(m_LeftBlank, m_TopBlank, m_RightBlank, m_BottomBlank);
    RectPlane<CellDataOneSet>& plane = m_AllSet.GetPlane();
    const int printable = GetPrintableWidth();
    const int old = plane.GetWidth();
    // With the same width, or with a plane width of -1, there is no old layout to adapt and the
    // width is simply stored.
    if (old == printable || old == -1) {
        plane.SetWidth(printable);
        return;
    }
    // The blocks are listed before the rescale because a block that the plane drops could not be
    // found through it afterwards.
    std::vector<CellDataOneSet*> before;
    for (const BlockRect& entry : plane.All())
        before.push_back(entry.ptr);
    plane.SetWidth(printable);  // rescales every rectangle horizontally

    const int distance = m_AllSet.GetBlockGap() - 1;
    std::vector<CellDataOneSet*> lost;
    for (CellDataOneSet* block : before) {
        CRect rect;
        // The rectangle is read anew for each block, since laying out an earlier one may have
        // pushed this one down.
        if (!plane.RectOf(block, rect)) {
            lost.push_back(block);
            continue;
        }
        block->ReCalcIndex_OS();
        block->CalculateCellMaxSize_OS();
        block->LayoutCellsToPlane_OS(rect.Width(), false);
        // The new width changes how the cells flow, so the height comes from the finished layout
        // while the top stays where it is. The sum is made in 64 bits and limited by ToInt.
        const int64_t bottom = int64_t{rect.top} + block->GetOneSetCSize_OS().cy;
        plane.MoveAndPush(block, distance, {rect.left, rect.top, rect.right, ToInt(bottom)});
        // Read back after the move, so that the scroll limits inside the block match the rectangle
        // the plane really holds.
        plane.RectOf(block, rect);
        block->CalcMaxTopLeft_OS(rect.Size());
    }
    // A block that the rescaled plane could not hold would stay unseen and undeletable.
    for (CellDataOneSet* block : lost) {
        SendDiagnostic(kFile, "PageData::SetPaperWidth", __LINE__, "block placed again");
        block->LayoutCellsToPlane_OS(printable, false);
        const bool title = block == m_AllSet.GetTitleBlock();
        if (m_AllSet.PlaceBlock(block, !title)) {
            CRect rect;
            plane.RectOf(block, rect);
            // A block placed again gets its inner limits from its new rectangle. When the title
            // block finds no place it is switched to hidden instead.
            block->CalcMaxTopLeft_OS(rect.Size());
        } else if (title) {
            m_AllSet.SetTitleShown(0);
        }
    }
    if (m_pControl) {
        m_pControl->UpdateCellToolbar();
        m_pControl->UpdateWnd();
    }
}

// Pages

int64_t PageData::PagesHeight() const {
    // Widened before the multiplication, because the page count times the height may exceed an
    // int.
    return int64_t{GetPageCount()} * GetPrintableHeight();
}

int PageData::GetPageCount() const {
    // Pages follow each other in the plane without a gap: a lowest bottom of 2500 with a printable
    // height of 1000 gives 2500 / 1000 + 1 = 3 pages.
    return m_AllSet.GetPlane().LowestBottom() / GetPrintableHeight() + 1;
}

int PageData::GetSheetHeight() const {
    if (m_AllSet.GetPlane().Size() == 0)
        return m_PaperHeight;
    // The blanks count once for the whole sheet, not once per page. With blanks of 76 and 57 and a
    // printable height of 990, two pages make 76 + 1980 + 57 = 2113.
    return ToInt(int64_t{m_TopBlank} + PagesHeight() + m_BottomBlank);
}

int PageData::GetDocHeight() const {
    // The sheet plus the view margins around it, which is the height that scrolling covers.
    return ToInt(PagesHeight() + m_TopBlank + m_BottomBlank + m_ViewMargins.top +
                 m_ViewMargins.bottom);
}

int PageData::GetPageAt(int viewY) const {
    // Adds the same vertical offset as ViewOffset, which turns the view position into a sheet
    // position.
    return PageAtSheetY(int64_t{viewY} + std::max(0, m_ScrollY - m_ViewMargins.top));
}

int PageData::PageAtSheetY(int64_t sheetY) const {
    // Pages count from 1. With a top blank of 76 and a printable height of 990, sheet position
    // 1100 gives 1024 / 990 = 1, so page 2. Positions above the first page give page 1, and those
    // below the last page give the last.
    const int64_t quotient = (sheetY - m_TopBlank) / GetPrintableHeight();
    const int64_t page = quotient < 0 ? 1 : quotient + 1;
    return ToInt(std::min<int64_t>(page, GetPageCount()));
}

int PageData::GetFirstVisiblePage() const {
    return GetPageAt(m_DrawingArea.top);
}

int PageData::GetLastVisiblePage() const {
    return GetPageAt(m_DrawingArea.top + m_DrawingArea.Height());
}

// Blocks and coordinates

bool PageData::GetBlockDocRect(const CellDataOneSet* block, CRect& rect) const {
    if (!m_AllSet.GetPlane().RectOf(block, rect))
        return false;
    // The plane starts at the inner corner of the left and top blanks; adding them gives sheet
    // coordinates.
    rect.OffsetRect(m_LeftBlank, m_TopBlank);
    return true;
}

const std::list<BlockRect>& PageData::GetBlocksInRect(const CRect& sheetRect) {
    // The returned list is a member that the next query refills, also one made through GetBlockAt.
    // A caller that needs the hits for longer has to copy them.
    m_HitList.clear();
    CRect planeRect = sheetRect;
    planeRect.OffsetRect(-m_LeftBlank, -m_TopBlank);
    m_AllSet.GetPlane().QueryInto(planeRect, m_HitList);
    return m_HitList;
}

CellDataOneSet* PageData::GetBlockAt(CPoint viewPoint, CRect* planeRect) {
    if (!m_DrawingArea.PtInRect(viewPoint))
        return nullptr;
    const CPoint sheet = ViewToDocPoint(viewPoint);
    // A rectangle of a single point serves as the hit test, and the first hit wins. The rectangle
    // handed out is in plane coordinates, and it is left untouched when no block is hit.
    const std::list<BlockRect>& hits = GetBlocksInRect({sheet.x, sheet.y, sheet.x, sheet.y});
    if (hits.empty())
        return nullptr;
    if (planeRect)
        *planeRect = hits.front().rect;
    return hits.front().ptr;
}

CellDataOneSet* PageData::ViewToBlockPoint(CPoint& point, CellDataOneSet* block) {
    // Without a given block the one under the point is used. The point is rewritten only on
    // success: view (120, 200) with offset (0, 50) is sheet (120, 250), and in a block at (57, 76)
    // it becomes (63, 174).
    if (!block)
        block = GetBlockAt(point);
    CRect rect;
    if (!block || !GetBlockDocRect(block, rect))
        return nullptr;
    const CPoint sheet = ViewToDocPoint(point);
    point = {sheet.x - rect.left, sheet.y - rect.top};
    return block;
}

CPoint PageData::ViewOffset() const {
    // Scrolling first uses up the view margin and only then moves the sheet: with a margin of 20,
    // scroll 10 gives offset 0 and scroll 50 gives 30.
    return {std::max(0, m_ScrollX - m_ViewMargins.left),
            std::max(0, m_ScrollY - m_ViewMargins.top)};
}

CRect PageData::DocToView(CRect rect) const {
    const CPoint offset = ViewOffset();
    rect.OffsetRect(-offset.x, -offset.y);
    return rect;
}

CRect PageData::ViewToDoc(CRect rect) const {
    const CPoint offset = ViewOffset();
    rect.OffsetRect(offset.x, offset.y);
    return rect;
}

CPoint PageData::ViewToDocPoint(CPoint point) const {
    const CPoint offset = ViewOffset();
    return {point.x + offset.x, point.y + offset.y};
}

CRect PageData::ClipRect(CRect rect, const CRect& bounds) {
    // Rectangles that do not meet give an inverted result, not an empty one: 0 to 10 clipped to 20
    // to 30 has left 20 and right 10.
    rect.left = std::max(rect.left, bounds.left);
    rect.top = std::max(rect.top, bounds.top);
    rect.right = std::min(rect.right, bounds.right);
    rect.bottom = std::min(rect.bottom, bounds.bottom);
    return rect;
}

void PageData::GetVisibleCorners(CPoint corners[4]) const {
    const CRect& a = m_DrawingArea;
    // The order is top left, top right, bottom left, bottom right, and callers index the result by
    // it. Corners left of or above the sheet are moved to 0.
    const CPoint view[4] = {
        {a.left, a.top}, {a.right, a.top}, {a.left, a.bottom}, {a.right, a.bottom}};
    for (int i = 0; i < 4; ++i) {
        const CPoint sheet = ViewToDocPoint(view[i]);
        corners[i] = {std::max(0, sheet.x), std::max(0, sheet.y)};
    }
}

bool PageData::IsCursorIn(const CRect& viewRect) const {
    if (!m_pControl || !m_pControl->ViewHasFocus())
        return false;
    // All four edges count as inside, the right and bottom ones too.
    const CPoint p = m_pControl->CursorInView();
    return p.x >= viewRect.left && p.x <= viewRect.right && p.y >= viewRect.top &&
           p.y <= viewRect.bottom;
}

// Scrolling

void PageData::UpdateScrollRange(const CRect& visibleArea) {
    // Both limits are at least 0, which the clamps in SetScrollPos rely on. The old position is
    // then set again, so that it moves back when the document has become shorter or the view
    // larger.
    m_ScrollYLimit = std::max(0, GetDocHeight() - visibleArea.Height());
    m_ScrollXLimit = ToInt(std::max<int64_t>(
        0, int64_t{m_PaperWidth} + m_ViewMargins.left + m_ViewMargins.right - visibleArea.Width()));
    SetScrollPos(m_ScrollX, m_ScrollY);
}

void PageData::SetScrollPos(int x, int y) {
    m_ScrollX = std::clamp(x, 0, m_ScrollXLimit);
    m_ScrollY = std::clamp(y, 0, m_ScrollYLimit);
}

void PageData::ScrollIntoView(CRect sheetRect) {
    // From sheet to document coordinates, which include the view margins as the scroll position
    // does.
    sheetRect.OffsetRect(m_ViewMargins.left, m_ViewMargins.top);
    // One axis: the visible span [visibleTop, visibleBottom) of the document.
    const auto axis = [](int& scroll, int margin, int extent, int low, int high) {
        const int64_t visibleTop = std::max(0, scroll - margin) + int64_t{margin};
        const int64_t visibleBottom = visibleTop + extent;
        // Take margin 20, extent 600 and scroll 100, so 100 to 700 is visible. A span of 650 to
        // 750 fits, and scroll becomes 750 + 100 - 700 + 10 = 160, leaving 10 pixels below it. A
        // span of 650 to 1400 is too long, so its start is shown with 10 pixels above it, at
        // scroll 640.
        if (low < visibleTop || low >= visibleBottom)
            scroll = ToInt(int64_t{low} - 10);
        else if (high >= visibleBottom)
            scroll = int64_t{high} - low + 20 < visibleBottom - visibleTop
                         ? ToInt(high + visibleTop - visibleBottom + 10)
                         : ToInt(int64_t{low} - 10);
    };
    axis(m_ScrollY, m_ViewMargins.top, m_DrawingArea.Height(), sheetRect.top, sheetRect.bottom);
    axis(m_ScrollX, m_ViewMargins.left, m_DrawingArea.Width(), sheetRect.left, sheetRect.right);
    // The new positions may be negative or past the end; this brings them back into range before
    // the repaint.
    UpdateScrollRange(m_VisibleArea);
    RefreshControl();
}

void PageData::AutoScroll(int viewX, int viewY) {
    const CRect& a = m_DrawingArea;
    int64_t dx = 0, dy = 0;
    // The step is the distance of the pointer past the edge: 15 pixels below the drawing area
    // scrolls down by 15 at each call. Inside the area or on its edge nothing moves and nothing is
    // repainted.
    if (viewX > a.right)
        dx = int64_t{viewX} - a.right;
    else if (viewX < a.left)
        dx = int64_t{viewX} - a.left;
    if (viewY > a.bottom)
        dy = int64_t{viewY} - a.bottom;
    else if (viewY < a.top)
        dy = int64_t{viewY} - a.top;
    if (dx == 0 && dy == 0)
        return;
    m_ScrollX = ToInt(m_ScrollX + dx);
    m_ScrollY = ToInt(m_ScrollY + dy);
    UpdateScrollRange(m_VisibleArea);
    RefreshControl();
}

// Active and pressed block

CellDataOneSet* PageData::GetActiveBlock() {
    // The pointer is checked on each reading, so a block that has left the plane stops being
    // active without a separate notice.
    if (m_pActiveBlock && !m_AllSet.GetPlane().IsPlaced(m_pActiveBlock))
        m_pActiveBlock = nullptr;
    return m_pActiveBlock;
}

bool PageData::IsActiveBlock(const CellDataOneSet* block) {
    return block && block == GetActiveBlock();
}

void PageData::SetActiveBlock(CellDataOneSet* block, bool scroll) {
    // With Shift or Ctrl held the active block stays, and its selection is not emptied by the
    // GotoCell_OS call below.
    if (plat::IsKeyDown(plat::VK_SHIFT) || plat::IsKeyDown(plat::VK_CONTROL))
        return;
    if (block && !m_AllSet.GetPlane().IsPlaced(block))
        return;
    CellDataOneSet* old = GetActiveBlock();
    // A block that is already active is neither reset nor scrolled to. Null is accepted and leaves
    // the page without an active block.
    if (block == old)
        return;
    if (old)
        old->GotoCell_OS(nullptr, 1);  // no active cell, no selection
    m_pActiveBlock = block;
    CRect rect;
    if (block && scroll && GetBlockDocRect(block, rect))
        ScrollIntoView(rect);
}

CellBaseData* PageData::GetActiveCell() {
    CellDataOneSet* block = GetActiveBlock();
    return block ? block->GetActiveCell_OS() : nullptr;
}

CellDataOneSet* PageData::GetPressedBlock() {
    if (m_pPressedBlock && !m_AllSet.GetPlane().IsPlaced(m_pPressedBlock))
        m_pPressedBlock = nullptr;
    return m_pPressedBlock;
}

// Has to run while the block still exists, because ForgetCell asks it which cells it holds.
// Afterwards the pointers, sets and menu owner cleared here no longer name it.
void PageData::ForgetBlock(const CellDataOneSet* block) {
    if (!block)
        return;
    if (m_pActiveBlock == block)
        m_pActiveBlock = nullptr;
    if (m_pPressedBlock == block)
        m_pPressedBlock = nullptr;
    m_Limiting.erase(block);
    m_Covered.erase(block);
    ForgetCell(block, nullptr);
    auto owner = m_MenuOwners.find(kMenuBlock);
    if (owner != m_MenuOwners.end() && owner->second == block)
        m_MenuOwners.erase(owner);
}

void PageData::ForgetCell(const CellDataOneSet* block, const CellBaseData* cell) {
    if (!block)
        return;
    auto owner = m_MenuOwners.find(kMenuCell);
    if (owner != m_MenuOwners.end()) {
        const auto* named = static_cast<const CellBaseData*>(owner->second);
        // A null cell stands for every cell of the block, so the menu owner is dropped when the
        // block holds it.
        if (cell ? named == cell : block->HoldsCell_OS(named))
            m_MenuOwners.erase(owner);
    }
    if (m_pControl)
        m_pControl->ForgetCellEdit(block, cell);
}

void PageData::DeleteBlock(CellDataOneSet* block) {
    m_AllSet.DeleteBlock(block);
}

void PageData::RelayoutBlock(int mode, CellDataOneSet* block) {
    m_AllSet.RelayoutBlock(mode, block);
}

bool PageData::IsLimitingBlock(const CellDataOneSet* block) const {
    return m_Limiting.count(block) != 0;
}

bool PageData::IsCoveredBlock(const CellDataOneSet* block) const {
    return m_Covered.count(block) != 0;
}

void PageData::RefreshToolbarAndControl() {
    if (m_pControl) {
        m_pControl->UpdateCellToolbar();
        m_pControl->UpdateWnd();
    }
}

// The page as the templates see it

bool PageData::ExerciseMode() {
    // Without a control the page is not in exercise mode.
    return m_pControl && m_pControl->ScreenMode() == iPageControl::kExercise;
}

CellDataOneSet* PageData::FindBlockOfCell(const CellBaseData* cell) {
    return m_AllSet.FindBlockOfCell(cell);
}

bool PageData::IsCellSelected(CellDataOneSet* block, const CellBaseData* cell) {
    return block && block->IsSelected_OS(cell);
}

bool PageData::IsActiveCell(CellDataOneSet* block, const CellBaseData* cell) {
    return block && block->IsActiveCell_OS(cell);
}

bool PageData::ViewHasFocus() {
    return m_pControl && m_pControl->ViewHasFocus();
}

CPoint PageData::CursorInView() {
    // Without a control the pointer is nowhere near the sheet.
    return m_pControl ? m_pControl->CursorInView() : CPoint{INT32_MIN / 2, INT32_MIN / 2};
}

CSize PageData::BlockViewSize(const CellDataOneSet* block) {
    CRect rect;
    return GetBlockDocRect(block, rect) ? rect.Size() : CSize{};
}

void PageData::AddNewSubjects(CellDataOneSet* set, CellDataOneSet* target) {
    if (!set || set->GetDataSize_OS() == 0)
        return;
    // Makes this page current, so that templates called while the cells are measured and laid out
    // can find it.
    CellPageScope scope(this);
    if (!IsDataBlock(target)) {
        m_AllSet.AddNewBlock(*set);  // also for the title block: it takes no problems
        return;
    }
    CellBaseData* first = target->AddCells_OS(set);
    // The layout must come before the cell rectangle is asked for below, since the added cells get
    // their places in it.
    m_AllSet.RelayoutBlock(1, target);
    target->GotoCell_OS(first, 1);
    CRect doc, cell;
    if (GetBlockDocRect(target, doc) && target->GetCellDrawRectFromPtr_OS(first, cell)) {
        // The cell rectangle is relative to its block; adding the block's corner gives the sheet
        // coordinates that ScrollIntoView expects.
        cell.OffsetRect(doc.left, doc.top);
        ScrollIntoView(cell);
    }
}

void PageData::DeleteCellOfActiveBlock(CellBaseData* cell) {
    if (CellDataOneSet* block = GetActiveBlock())
        block->DeleteCell_OS(cell, 1);
}

int PageData::StartEdit(CellBaseData* cell, int firstChar, const CPoint* point) {
    return m_pControl ? m_pControl->StartEdit(cell, firstChar, point) : 0;
}

int PageData::OnCellTempleteNotify(CellBaseData* cell, long code, long value) {
    // Without a control the answer is 1, unlike StartEdit, which answers 0.
    return m_pControl ? m_pControl->OnCellTempleteNotify(cell, code, value) : 1;
}

void PageData::UpdateView() {
    if (m_pControl)
        m_pControl->UpdateView();
}

void PageData::SetMenuOwner(int group, void* owner) {
    // The owner is kept as a plain pointer and replaces an earlier one of the same group.
    // ForgetBlock and ForgetCell take it out for the block and cell groups.
    m_MenuOwners[group] = owner;
}

bool PageData::AppendMenuItem(int id, const std::wstring& text) {
    return AppendPageMenuItem(text, false, id);
}

CDC* PageData::GetDC() {
    // Measuring at the view's DPI; a widget cannot be painted outside its paint event.
    return new CDC(m_DpiX);
}

int PageData::ReleaseDC(CDC* dc) {
    delete dc;
    return dc ? 1 : 0;
}

QWidget* PageData::PageView() {
    return m_pControl ? m_pControl->PageView() : nullptr;
}
