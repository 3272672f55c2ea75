/*
 * Keeps one block of problem cells with its title cell, and measures, lays out, scrolls, stores
 * and previews them. The block owns its cells as heap objects, and a plane maps each placed cell's
 * address to a rectangle. Settings live in two shared resources, one for the title cell and one
 * for all data cells, so one change there reaches every cell using it. After a change of content
 * the order is CalculateCellMaxSize_OS, which fills the sizes in the resources,
 * LayoutCellsToPlane_OS, which turns them into places, then CalcMaxTopLeft_OS, which derives the
 * scroll limits from the result.
 */
#include "page/model/CellDataOneSet.h"

#include <QFont>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellPage.h"
#include "page/model/db_sample.h"
#include "page/paint/BmpDc.h"
#include "page/paint/CDC.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/crt_rand.h"

namespace {

using Plane = RectPlane<CellBaseData>;

constexpr int kNewBlockWidth = 794;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kNoSampleColor = RGB(200, 200, 200);
const wchar_t kNoSampleText[] = L"无参考样题，请先生成题目！";
// Column counts beyond this are held here: no plane is wider than it has pixels.
constexpr int64_t kMaxColumns = Plane::kMaxX + 1;

// Narrows 64-bit layout arithmetic without wrapping. The bounds lie one step outside 0..kMaxY, so
// a value that was out of range stays out of range instead of turning into a valid edge.
// Horizontal coordinates pass through here as well.
int32_t ToPlane(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -1, int64_t{Plane::kMaxY} + 1));
}

// 0 stays 0 and tells the layout to derive the count from the width. The unsigned cast turns a
// negative setting into a huge number, which is then held at kMaxColumns.
int64_t ColumnsOf(const CellResource& resource) {
    return std::min<int64_t>(static_cast<unsigned>(resource.GetColsPerLine()), kMaxColumns);
}

// The row height for a row spacing setting: 0 gives cy + 10, 1 gives cy, s > 1 gives
// (1 + s(s - 1) / 8) cy, a negative setting 1.5 cy; truncated.
int64_t RowHeight(int spacing, int64_t cy) {
    if (spacing == 0)
        return cy + 10;
    // For example spacing 3 gives f = 3 * 2 * 0.125 = 0.75, so a cell height of 40 becomes a row
    // of 70.
    const double f = spacing > 0 ? spacing * (spacing - 1.0) * 0.125 : 0.5;
    // Clamped while still a double, because converting an out-of-range double to an integer is
    // undefined.
    return static_cast<int64_t>(
        std::clamp((1.0 + f) * static_cast<double>(cy), -1.0, double{Plane::kMaxY} + 1));
}

// A cell without a place is written as 0, 0, 0, 0 (PlaceStored reads that back as no place).
void WriteRect(serialize_utf8* node, const Plane& plane, const CellBaseData* cell) {
    CRect r;
    if (!plane.RectOf(cell, r))
        r = {};
    node->set_attr_int("L", r.left);
    node->set_attr_int("T", r.top);
    node->set_attr_int("R", r.right);
    node->set_attr_int("B", r.bottom);
}

// Places the cell at its stored rectangle. 0, 0, 0, 0 is how a cell without a place is
// written, never a place: read as a point at the origin it would push a later cell that
// starts there off the plane, and a reloaded block would write another text.
void PlaceStored(Plane& plane, CellBaseData* cell, const serialize_utf8* node) {
    const CRect r{node->get_attr_int("L"), node->get_attr_int("T"), node->get_attr_int("R"),
                  node->get_attr_int("B")};
    // The result of Place is not looked at: a cell whose rectangle is refused stays in the block's
    // list without a place.
    if (r != CRect{})
        plane.Place(cell, r);
}

}  // namespace

CellDataOneSet::CellDataOneSet() {
    m_Plane.SetWidth(kNewBlockWidth);
    m_TitleCell.SetCellTmpltName(L"TitleCellTemplete");
    m_TitleCell.SetCellResPtr(&m_TitleRes);
}

// Delegates to the default constructor first, because CopyFrom starts by deleting the cells of an
// already valid block.
CellDataOneSet::CellDataOneSet(const CellDataOneSet& other) : CellDataOneSet() {
    CopyFrom(other);
}

CellDataOneSet& CellDataOneSet::operator=(const CellDataOneSet& other) {
    // CopyFrom deletes this block's cells before reading the other's, so assigning a block to
    // itself would lose them all.
    if (this != &other)
        CopyFrom(other);  // forgets the active cell, the selection and the query list first
    return *this;
}

CellDataOneSet::~CellDataOneSet() {
    DeleteCells();
}

// Leaves the plane's entries alone, although they are keyed by the deleted addresses. Callers that
// go on using the block must reset the plane next, as ClearAll_OS and CopyFrom do.
void CellDataOneSet::DeleteCells() {
    // What names the cells lets go of them first.
    m_MultiSelect.Clear();
    m_RectList.clear();
    m_pActiveCell = nullptr;
    // Told once for the block, with null in place of a cell, and while the cells still exist.
    if (m_pPage && !m_Cells.empty())
        m_pPage->ForgetCell(this, nullptr);
    for (CellBaseData* cell : m_Cells)
        delete cell;
    m_Cells.clear();
}

// The page pointer, the view offset, the scroll limits and the column count in effect are not
// taken over; they stay this block's own until the next layout.
void CellDataOneSet::CopyFrom(const CellDataOneSet& other) {
    DeleteCells();
    m_Margin = other.m_Margin;
    m_TitleRes = other.m_TitleRes;
    m_DataRes = other.m_DataRes;
    m_TitleCell = other.m_TitleCell;
    m_Plane.ResetWidth(other.m_Plane.GetWidth());
    CRect r;
    // Places are looked up by cell address, so the rectangle is read under the source's cell and
    // entered under this block's counterpart.
    if (other.m_Plane.RectOf(&other.m_TitleCell, r))
        m_Plane.Place(&m_TitleCell, r);
    m_Cells.reserve(other.m_Cells.size());
    for (const CellBaseData* source : other.m_Cells) {
        auto* cell = new CellBaseData(*source);
        // The copy must use this block's resource, since the source block may be changed or
        // destroyed independently.
        cell->SetCellResPtr(&m_DataRes);
        m_Cells.push_back(cell);
        if (other.m_Plane.RectOf(source, r))
            m_Plane.Place(cell, r);
    }
    m_bTitleShow = other.m_bTitleShow;
    m_MinWidth = other.m_MinWidth;
    m_MinHeight = other.m_MinHeight;
}

// The title cell's place is on the same plane and goes too; the title cell itself and both
// resources stay.
void CellDataOneSet::ClearAll_OS() {
    DeleteCells();
    m_Plane.Clear();
}

// The block owns the returned copy, which stays valid until DeleteCells. It has no place on the
// plane until the next layout.
CellBaseData* CellDataOneSet::PushData_OS(CellBaseData& source) {
    auto* cell = new CellBaseData(source);
    cell->SetCellResPtr(&m_DataRes);
    m_Cells.push_back(cell);
    return cell;
}

// Returns the first of the new cells, or null when there is nothing to add. Cells are reached by
// index because PushData_OS may reallocate the very vector being read when a block is added to
// itself.
CellBaseData* CellDataOneSet::AddCells_OS(CellDataOneSet* other) {
    if (!other)
        return nullptr;
    CellBaseData* first = nullptr;
    const size_t count = other->m_Cells.size();  // the block may be adding its own cells
    for (size_t i = 0; i < count; ++i) {
        CellBaseData* cell = PushData_OS(*other->m_Cells[i]);
        if (!first)
            first = cell;
    }
    return first;
}

// When the template is not registered a diagnostic is sent and the cell is appended all the same,
// only without the template's conversion.
CellBaseData* CellDataOneSet::AddEmptyCell_OS() {
    CellBaseData cell;
    cell.SetCellTmpltName(L"TitleCellTemplete");
    cell.SetCellResPtr(&m_DataRes);
    if (CellBaseTemplete* templete = cell.GetTemplete())
        templete->ConverNewCell(&cell);
    else
        SendDiagnostic("page/CellDataOneSet", "CellDataOneSet::AddEmptyCell_OS", __LINE__,
                       "pTemplete");
    return PushData_OS(cell);
}

// Overwrites each answer with its question text, so a later call with 0 does not bring the answers
// back.
void CellDataOneSet::HideDaan_OS(int hide) {
    if (!hide)
        return;
    for (CellBaseData* cell : m_Cells)
        cell->SetDaan(cell->GetTimu(0));
}

CellBaseData* CellDataOneSet::GetCell_OS(int index) const {
    if (index < 0 || index >= static_cast<int>(m_Cells.size()))
        return nullptr;
    return m_Cells[static_cast<size_t>(index)];
}

void CellDataOneSet::ReCalcIndex_OS() {
    int index = 1;
    for (CellBaseData* cell : m_Cells)
        cell->SetIdx(index++);
}

// Exchanges the contents of the cell objects, not the pointers: each address keeps its position in
// the list and its rectangle on the plane while another problem moves into it. An empty block
// never reaches the modulo by n.
void CellDataOneSet::RandOrder_OS() {
    const size_t n = m_Cells.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t j = static_cast<size_t>(crt_rand()) % n;
        if (i == j)
            continue;
        CellBaseData held(*m_Cells[i]);
        *m_Cells[i] = *m_Cells[j];
        *m_Cells[j] = held;
    }
    // Numbers follow the list order, so they are given again once the contents have moved.
    ReCalcIndex_OS();
}

void CellDataOneSet::ShowTimu_OS(int showQuestions) {
    m_TitleRes.SetShowTimu(showQuestions);
    m_DataRes.SetShowTimu(showQuestions);
}

// Writes the cells as a text table with the column count of the last layout. Every text is padded
// to the longest plus 3: with lengths 5 and 8 the width is 11, so they get 6 and 3 spaces.
std::wstring CellDataOneSet::ToString_OS(int showQuestions) {
    std::wstring out;
    if (m_bTitleShow)
        out += (showQuestions ? m_TitleCell.GetTimu(1) : m_TitleCell.GetDaan(1)) + L"\n";
    std::vector<std::wstring> texts;
    size_t longest = 0;
    for (const CellBaseData* cell : m_Cells) {
        texts.push_back(showQuestions ? cell->GetTimu(1) : cell->GetDaan(1));
        longest = std::max(longest, texts.back().size());
    }
    const size_t width = longest + 3;
    // Held at 1 or more, because it divides in the row-break test below.
    const size_t columns = static_cast<size_t>(std::max(1, m_ColsInEffect));
    for (size_t i = 0; i < texts.size(); ++i) {
        out += texts[i];
        out.append(width - texts[i].size(), L' ');
        if ((i + 1) % columns == 0)
            out += L"\n";
    }
    out += L"\n\n";
    return out;
}

// Holding Ctrl skips the reference count and forces the sample to be written anew. Returns false
// when there is no store.
bool CellDataOneSet::SampleSave_OS(std::string key) {
    db_sample* store = GetSampleStore();
    if (store && !plat::IsKeyDown(plat::VK_CONTROL) && store->AddRefSample(key))
        return true;  // the stored sample stays and counts one more use
    serialize_utf8 sample("SAMPLE");
    const size_t count = std::min(m_Cells.size(), static_cast<size_t>(kSampleCells));
    for (size_t i = 0; i < count; ++i)
        m_Cells[i]->SampleGEN(sample.add_child("CELL_" + std::to_string(i)));
    // Without noise: an unchanged sample gives the same bytes and is not written again.
    const std::string text = sample.generate(false);
    return store ? store->SaveSampleData(key, text) : false;
}

// The block is emptied before anything can fail, so after a false return it has no cells and
// DrawSample_OS shows its placeholder text. Title flag and font settings change only once the
// sample has parsed.
bool CellDataOneSet::SampleLoad_OS(std::string key) {
    ClearAll_OS();
    db_sample* store = GetSampleStore();
    if (!store)
        return false;
    serialize_utf8 sample;
    if (!sample.load(store->ReadSampleData(key)) || sample.get_name() != "SAMPLE")
        return false;
    m_bTitleShow = 0;
    m_DataRes.SetFontSize(3);  // marks the font for re-creation
    m_DataRes.SetTextAlignment(ALIGN_LEFT | ALIGN_TOP);
    // A stored sample holds at most kSampleCells cells; a longer one is cut there.
    for (int i = 0; i < kSampleCells; ++i) {
        serialize_utf8* child = sample.find_child("CELL_" + std::to_string(i));
        if (!child)
            break;
        auto* cell = new CellBaseData();
        cell->SetCellResPtr(&m_DataRes);
        m_Cells.push_back(cell);
        // Provisional places, 30 high with a gap of 2: cell 2 goes from 74 to 104. GetSampleImage
        // replaces them with a real layout.
        m_Plane.Place(cell, {10, 10 + 32 * i, 70, 40 + 32 * i});
        cell->Load_serialize_utf8(child);
    }
    RandOrder_OS();
    return true;
}

// Fills exactly two pictures, questions first and answers second. This replaces the block's own
// cells with the sample, so it must not be called on a block whose contents are still needed.
void CellDataOneSet::GetSampleImage(std::string key, BmpDcArray& pictures, iBlockPage* page) {
    if (pictures.Size() != 2 || key.size() != db_sample::kKeyBytes)
        return;
    if (!page)
        page = m_pPage;
    // Stays in force when the sample cannot be loaded; both pictures then carry the placeholder
    // text.
    CSize size{400, 200};
    if (SampleLoad_OS(key)) {
        ReCalcIndex_OS();
        CalculateCellMaxSize_OS();
        LayoutCellsToPlane_OS(680, true);
        size = GetOneSetCSize_OS();
        // With the view as large as the block both scroll limits become 0, which pulls any old
        // view offset back to the origin so that the whole block is drawn.
        CalcMaxTopLeft_OS(size);
    }
    for (size_t side = 0; side < 2; ++side) {
        BmpDc* picture = pictures.At(side);
        if (!picture->Create(0, 0, size.cx, size.cy))
            continue;  // no window, or no bitmap of that size
        ShowTimu_OS(side == 0 ? 1 : 0);
        DrawSample_OS(picture->GetDC(), {0, 0, size.cx, size.cy}, page);
    }
}

void CellDataOneSet::DrawSample_OS(CDC* dc, const CRect& rect, iBlockPage* page) {
    if (!dc)
        return;
    // Both objects exist only when there is a page and live until the function returns, so all
    // drawing below happens within them; they are destroyed in reverse order.
    std::optional<PageOutputMode> output;
    std::optional<CellPageScope> current;
    if (page) {
        output.emplace(*page);
        current.emplace(page);
        dc->SelectFont(page->GetPageFont());
    }
    // Samples are shown as they print: white, whatever the desktop's colours.
    dc->FillSolidRect(rect, kWhite);
    if (m_Cells.empty()) {
        // Font, colour and background mode set for the placeholder are undone by RestoreDC, so the
        // caller's context is unchanged by them.
        const int saved = dc->SaveDC();
        QFont font = MakeFont(0, 400, false, false, L"宋体");
        font.setPointSize(22);
        dc->SelectFont(font);
        dc->SetTextColor(kNoSampleColor);
        dc->SetBkMode(TRANSPARENT);
        CRect box = rect;
        // The text starts 20 above the middle: at 80 in a picture 200 high.
        box.top = (rect.top + rect.bottom) / 2 - 20;
        dc->DrawText(kNoSampleText, box, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc->RestoreDC(saved);
        return;
    }
    DrawOneSet_OS(dc, rect, rect);
}

void CellDataOneSet::Generate_serialize_utf8(serialize_utf8* node) {
    if (!node)
        return;
    node->set_attr_int("M_BTITLESHOW", m_bTitleShow);
    m_TitleRes.Generate_serialize_utf8(node->add_child("M_TITLECELLRESOURCE"));
    m_DataRes.Generate_serialize_utf8(node->add_child("M_DATACELLRESOURCE"));
    serialize_utf8* title = node->add_child("M_TITLEDATA");
    WriteRect(title, m_Plane, &m_TitleCell);
    m_TitleCell.Generate_serialize_utf8(title);
    // Indices must run from 0 without a gap, because Load_serialize_utf8 stops at the first
    // missing one.
    for (size_t i = 0; i < m_Cells.size(); ++i) {
        serialize_utf8* child = node->add_child("CELL_" + std::to_string(i));
        WriteRect(child, m_Plane, m_Cells[i]);
        m_Cells[i]->Generate_serialize_utf8(child);
    }
}

// Replaces the whole contents and returns true in every case; a null node leaves an empty block.
bool CellDataOneSet::Load_serialize_utf8(serialize_utf8* node) {
    ClearAll_OS();
    if (!node)
        return true;
    m_bTitleShow = node->get_attr_int("M_BTITLESHOW") > 0;
    m_TitleRes.Load_serialize_utf8(node->find_child("M_TITLECELLRESOURCE"));
    m_DataRes.Load_serialize_utf8(node->find_child("M_DATACELLRESOURCE"));
    if (serialize_utf8* title = node->find_child("M_TITLEDATA")) {
        // A hidden title gets no place even if the text holds a rectangle for it, matching
        // LayoutCellsToPlane_OS, which places the title only when it is shown.
        if (m_bTitleShow)
            PlaceStored(m_Plane, &m_TitleCell, title);
        m_TitleCell.SetCellResPtr(&m_TitleRes);
        m_TitleCell.Load_serialize_utf8(title);
    }
    for (size_t i = 0;; ++i) {
        serialize_utf8* child = node->find_child("CELL_" + std::to_string(i));
        if (!child)
            return true;
        auto* cell = new CellBaseData();
        cell->SetCellResPtr(&m_DataRes);
        m_Cells.push_back(cell);
        PlaceStored(m_Plane, cell, child);
        cell->Load_serialize_utf8(child);
    }
}

// Measures with the caller's context, else the current page's, else a temporary one at 96. Only
// the one fetched from the page is released at the end.
void CellDataOneSet::CalculateCellMaxSize_OS(CDC* dc) {
    iCellPage* page = dc ? nullptr : CurrentCellPage();
    CDC* pageDc = page ? page->GetDC() : nullptr;
    CDC measuring(96);
    CDC* used = dc ? dc : (pageDc ? pageDc : &measuring);
    if (m_bTitleShow) {
        m_TitleRes.SetCellCSize({0, 0});
        m_TitleCell.CalculateCellRect(used);
        m_TitleCell.SetIdx(1);
    }
    // The size is shared by all data cells and starts from zero, so that one from an earlier
    // measuring does not linger.
    m_DataRes.SetCellCSize({0, 0});
    for (CellBaseData* cell : m_Cells)
        cell->CalculateCellRect(used);
    if (pageDc)
        page->ReleaseDC(pageDc);
}

// Places the title, then the cells in list order, row by row from the left. It reads the sizes
// stored in the resources, so CalculateCellMaxSize_OS has to run first.
void CellDataOneSet::LayoutCellsToPlane_OS(int width, bool fit) {
    const int64_t m = m_Margin;
    m_Plane.Clear();
    int64_t w = width;
    const CSize titleSize = m_TitleRes.GetCellCSize();
    const CSize dataSize = m_DataRes.GetCellCSize();
    const int64_t titleCols = ColumnsOf(m_TitleRes);
    const int64_t dataCols = ColumnsOf(m_DataRes);
    // The requested width grows until the configured columns fit, each with its margin: margin 10,
    // 4 columns and cells 150 wide need at least 10 + 4 * 160 = 650. A count of 0 still reserves
    // one column.
    if (m_bTitleShow)
        w = std::max(w, m + std::max<int64_t>(titleCols, 1) * (titleSize.cx + m));
    if (!m_Cells.empty())
        w = std::max(w, m + std::max<int64_t>(dataCols, 1) * (dataSize.cx + m));
    // No rectangle reaches beyond x 4095: a wider plane would only hold refused places.
    w = std::clamp<int64_t>(w, -1, int64_t{Plane::kMaxX} + 1);
    m_Plane.SetWidth(static_cast<int32_t>(w));

    if (m_bTitleShow) {
        // The title cell takes the first of n equal columns. With width 794, margin 10 and n = 1
        // it ends at 784; with n = 4 at 196.
        const int64_t unit = m + titleSize.cx;
        const int64_t n =
            titleCols ? titleCols : std::max<int64_t>(unit > 0 ? (w - m) / unit : 1, 1);
        const int64_t right = (w - m) / n;
        const int64_t top = m_Plane.LowestBottom() + m;
        const int64_t height = RowHeight(m_TitleRes.GetRowSpacing(), titleSize.cy);
        m_Plane.Place(&m_TitleCell,
                      {ToPlane(m), ToPlane(top), ToPlane(right), ToPlane(top + height)});
    }
    if (m_Cells.empty())
        return;

    // The extra 30 gives each cell some slack when the count is derived. Width 680, margin 10 and
    // cells 120 wide give a unit of 160 and 670 / 160 = 4 columns.
    const int64_t unit = m + dataSize.cx + 30;
    int64_t c = dataCols ? dataCols : (unit > 0 ? (w - m) / unit : 1);
    c = std::clamp<int64_t>(c, 1, kMaxColumns);
    m_ColsInEffect = static_cast<int>(c);
    if (fit) {
        // Continuing that example, 10 + 4 * 160 = 650 is below 680, so the layout narrows to 650
        // and the plane to 660. With a configured count the fitted width can exceed w, and then
        // nothing shrinks.
        const int64_t fitted = m + c * unit;
        if (fitted < w) {
            w = fitted;
            m_Plane.SetWidth(ToPlane(fitted + 10));
        }
    }
    // In the example (650 - 10) / 4 - 10 = 150, which puts the left edges at 10, 170, 330 and 490.
    const int64_t cellWidth = (w - m) / c - m;
    const int64_t rowHeight = RowHeight(m_DataRes.GetRowSpacing(), dataSize.cy);
    int64_t rowTop = 0;
    int64_t k = 0;
    for (CellBaseData* cell : m_Cells) {
        // Read only at the start of a row: placing the first cell already lowers LowestBottom, and
        // reading it again would set each following cell a step further down.
        if (k == 0)
            rowTop = m_Plane.LowestBottom() + m;
        const int64_t left = m + k * (cellWidth + m);
        m_Plane.Place(cell, {ToPlane(left), ToPlane(rowTop), ToPlane(left + cellWidth),
                             ToPlane(rowTop + rowHeight)});
        k = (k + 1) % c;
    }
}

CSize CellDataOneSet::GetOneSetCSize_OS() const {
    return {m_Plane.GetWidth(), m_Plane.LowestBottom() + m_Margin};
}

// The same sum as the block height in GetOneSetCSize_OS, and where the layout would start another
// row.
int CellDataOneSet::GetNextCellRowTop() const {
    return m_Plane.LowestBottom() + m_Margin;
}

// The limits are stored, so this has to run again after a new layout or a change of view size. A
// plane 794 wide in a view of 600 can scroll by 194; a block smaller than the view gets 0.
void CellDataOneSet::CalcMaxTopLeft_OS(CSize view) {
    m_LargestLeft = std::max(0, m_Plane.GetWidth() - view.cx);
    m_LargestTop = std::max(0, GetOneSetCSize_OS().cy - view.cy);
    CorrectLeftTopRange_OS();
}

// Limits set by CalcMaxTopLeft_OS are never negative, which std::clamp needs for a lower bound of
// 0.
void CellDataOneSet::CorrectLeftTopRange_OS() {
    m_ViewLeft = std::clamp(m_ViewLeft, 0, m_LargestLeft);
    m_ViewTop = std::clamp(m_ViewTop, 0, m_LargestTop);
}

// Drawing coordinates are plane coordinates less the view offset: with m_ViewTop at 100, plane y
// 130 is drawn at 30. The other three conversions apply or reverse the same shift.
CRect CellDataOneSet::PlaneRect2DrawRect(CRect rect) const {
    rect.OffsetRect(-m_ViewLeft, -m_ViewTop);
    return rect;
}

CPoint CellDataOneSet::PlanePt2DrawPt(CPoint point) const {
    return {point.x - m_ViewLeft, point.y - m_ViewTop};
}

CRect CellDataOneSet::DrawRect2PlaneRect(CRect rect) const {
    rect.OffsetRect(m_ViewLeft, m_ViewTop);
    return rect;
}

CPoint CellDataOneSet::DrawPt2PlanePt(CPoint point) const {
    return {point.x + m_ViewLeft, point.y + m_ViewTop};
}

// Returns 0 and leaves rect untouched when the cell has no place.
int CellDataOneSet::GetCellDrawRectFromPtr_OS(CellBaseData* cell, CRect& rect) const {
    CRect placed;
    if (!m_Plane.RectOf(cell, placed))
        return 0;
    rect = PlaneRect2DrawRect(placed);
    return 1;
}

// Without a list the result goes into the block's own one, which the next such call overwrites and
// DeleteCells empties. A list passed in is not cleared here.
std::list<RectPtr>* CellDataOneSet::GetCellsFromDrawRect_OS(CRect rect, std::list<RectPtr>* list) {
    if (!list) {
        list = &m_RectList;
        list->clear();
    }
    m_Plane.QueryInto(DrawRect2PlaneRect(rect), *list);
    return list;
}

// Asks the plane with a rectangle shrunk to the point and takes the first hit. The title cell lies
// on the same plane, so it can be the result.
CellBaseData* CellDataOneSet::GetCellFromDrawPoint_OS(CPoint point) const {
    const CPoint p = DrawPt2PlanePt(point);
    const std::vector<RectPtr> found = m_Plane.Query({p.x, p.y, p.x, p.y});
    return found.empty() ? nullptr : found.front().ptr;
}

// Scrolls just far enough to show the rectangle with a margin around it. For a view 200 high at
// offset 0 and margin 10, a rectangle from 250 to 290 moves the offset to 100.
void CellDataOneSet::ViewCellPlaneRect(CRect rect) {
    iCellPage* page = m_pPage ? m_pPage : CurrentCellPage();
    const CSize view = page ? page->BlockViewSize(this) : CSize{};
    const int m = m_Margin;
    if (m_ViewTop + view.cy < rect.bottom + m)
        m_ViewTop = m + rect.bottom - view.cy;
    // Tested after the bottom edge so that the top wins when the rectangle is taller than the
    // view, or when no page gives a view size. The left edge wins over the right in the same way.
    if (rect.top - m < m_ViewTop)
        m_ViewTop = rect.top - m;
    if (m_ViewLeft + view.cx < rect.right + m)
        m_ViewLeft = m + rect.right - view.cx;
    if (rect.left - m < m_ViewLeft)
        m_ViewLeft = rect.left - m;
    CorrectLeftTopRange_OS();
}

// The point is converted with the current offset, before the scrolling changes it.
void CellDataOneSet::ViewCellDrawPoint(CPoint point) {
    const CPoint p = DrawPt2PlanePt(point);
    ViewCellPlaneRect({p.x, p.y, p.x, p.y});
}

// An active cell that has lost its place, for instance a title hidden by a new layout, is dropped
// here on the next request.
CellBaseData* CellDataOneSet::GetActiveCell_OS() {
    if (m_pActiveCell && !m_Plane.IsPlaced(m_pActiveCell))
        m_pActiveCell = nullptr;
    return m_pActiveCell;
}

// Compares addresses only and never reads the cell. The title cell counts as held even while it is
// hidden.
bool CellDataOneSet::HoldsCell_OS(const CellBaseData* cell) const {
    return cell && (cell == &m_TitleCell ||
                    std::find(m_Cells.begin(), m_Cells.end(), cell) != m_Cells.end());
}
