/*
 * Shows a section's name and problem count in one title cell and lets the user edit both. The two
 * values live directly in the cell's question and answer text, so there is no extra memory to load
 * or free. Typed counts pass through ClampCount and spin clicks through StepCount, which keeps
 * what either writes within the limits. AreaRect serves painting, hit testing and the placing of
 * the edit boxes alike.
 */
#include "rules/harvo/panel/RuleTitleTemplete.h"

#include <QApplication>
#include <QStyle>
#include <algorithm>

#include "page/model/CellBaseData.h"
#include "page/model/CellPage.h"
#include "page/paint/CDC.h"
#include "page/paint/CellCtrls.h"
#include "page/paint/CommonRes.h"
#include "rules/harvo/core/PGCore.h"

namespace {

constexpr int kGap = 4;
constexpr int kTitleWidth = 200;
constexpr int kLabelWidth = 140;
constexpr int kCountWidth = 40;
constexpr int kLineHeight = 24;
constexpr int kMargin = 30;

const wchar_t kCountLabelText[] = L"\u751F\u6210\u9898\u76EE\u6570:";  // 生成题目数:

CRect Box(int left, int top, int width, int height) {
    return {left, top, left + width, top + height};
}

}  // namespace

RuleTitleTemplete::RuleTitleTemplete() {
    m_TempleteName = L"RuleTitleTemplete";
}

RuleTitleTemplete::~RuleTitleTemplete() = default;

int RuleTitleTemplete::SpinWidth() {
    QStyle* style = QApplication::style();
    // The width is asked for on each call, so layout follows the current style; 16 is used when
    // there is none.
    return style ? style->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
}

CSize RuleTitleTemplete::CellSize() {
    // The 4 gaps and the margin make 46 pixels, so a spin width of 16 gives a cell of 442 by 32.
    return {kTitleWidth + kLabelWidth + kCountWidth + SpinWidth() + kMargin + 4 * kGap,
            kLineHeight + 2 * kGap};
}

CRect RuleTitleTemplete::AreaRect(Area area, const CRect& c) {
    const int top = c.top + kGap;
    switch (area) {
        case kTitle:
            return Box(c.left + kGap, top, kTitleWidth, kLineHeight);
        case kLabel:
            return Box(c.left + 2 * kGap + kTitleWidth, top, kLabelWidth, kLineHeight);
        case kCount:
            return Box(c.left + 3 * kGap + kTitleWidth + kLabelWidth, top, kCountWidth,
                       kLineHeight);
        case kSpin:
            // The spin button is placed from the right edge, the other areas from the left. In a
            // cell of CellSize at x 0 it starts at 392, just where the count box (352 to 392)
            // ends.
            return Box(c.right - kMargin - kGap - SpinWidth(), top, SpinWidth(), kLineHeight);
        case kNone:
            break;
    }
    return {};
}

RuleTitleTemplete::Area RuleTitleTemplete::AreaAt(const CRect& cell, CPoint point) {
    // The count box is tested before the spin button, so a point on their shared edge counts as
    // the count box.
    for (Area area : {kTitle, kCount, kLabel, kSpin}) {
        if (CommonRes::OverRect(AreaRect(area, cell), point))
            return area;
    }
    return kNone;
}

std::wstring RuleTitleTemplete::ClampCount(const std::wstring& text) {
    return std::to_wstring(PGCore::SectionCount(text));
}

std::wstring RuleTitleTemplete::StepCount(const std::wstring& count, int upDown) {
    const int now = PGCore::SectionCount(count);
    // Any other value of upDown leaves the count unchanged. At the limits a step has no effect:
    // 200 up gives 201 and is held to 200, 1 down gives 0 and is held to 1.
    const int step = upDown == 1 ? 1 : upDown == 2 ? -1 : 0;
    return std::to_wstring(std::clamp(now + step, RHData::kMinWanted, RHData::kMaxWanted));
}

void RuleTitleTemplete::CalculateCellRect(CDC*, CellBaseData* cell, CSize& questionSize,
                                          CSize& answerSize) {
    if (cell)
        questionSize = answerSize = CellSize();
}

void RuleTitleTemplete::DrawTextW(CDC* dc, CRect* rect, int, CellBaseData* cell, int, int) {
    if (!dc || !rect || !cell)
        return;
    CellResource* resource = cell->GetCellResPtr();
    EditCtrl::DrawCtrl(dc, AreaRect(kTitle, *rect), cell->GetTimu(0), resource, false);
    StaticCtrl::DrawCtrl(dc, AreaRect(kLabel, *rect), kCountLabelText, resource);
    EditCtrl::DrawCtrl(dc, AreaRect(kCount, *rect), cell->GetDaan(0), resource, false);
    SpinButtonCtrl::DrawCtrl(dc, AreaRect(kSpin, *rect), GetMouseFrmDrawPt(), false);
}

int RuleTitleTemplete::GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point) {
    if (!cell)
        return kNone;
    // The area must be found before the rectangle is overwritten below, since the hit test needs
    // the whole cell. Without a rectangle or a point the title box is chosen.
    const Area area = rect && point && AreaAt(*rect, *point) == kCount ? kCount : kTitle;
    if (rect)
        *rect = AreaRect(area, *rect);
    return area;
}

int RuleTitleTemplete::GetAreaFromPos(CellBaseData* cell, CRect* rect, int n) {
    // Position and area number are the same here, so only 0 and 1 are accepted; the label and the
    // spin button cannot be edited.
    if (!cell || (n != kTitle && n != kCount))
        return kNone;
    if (rect)
        *rect = AreaRect(static_cast<Area>(n), *rect);
    return n;
}

std::wstring RuleTitleTemplete::GetEditString(CellBaseData* cell, int area) {
    if (!cell)
        return L"ERR";
    if (area == kTitle)
        return cell->GetTimu(0);
    if (area == kCount)
        return cell->GetDaan(0);
    return L"ERR";
}

void RuleTitleTemplete::SetEditString(CellBaseData* cell, std::wstring text, int area) {
    if (!cell)
        return;
    if (area == kTitle)
        cell->SetTimu(text);
    else if (area == kCount)
        cell->SetDaan(ClampCount(text));
}

void RuleTitleTemplete::OnLButtonDown(CellBaseData* cell, CRect* rect, CPoint* point) {
    if (!cell || !rect || !point)
        return;
    const Area area = AreaAt(*rect, *point);
    if (area == kTitle || area == kCount)
        StartEdit(cell, 0, point);
}

void RuleTitleTemplete::OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point) {
    if (!cell || !rect || !point)
        return;
    // A result of 0 means neither half of the spin button was hit, and the click goes on to the
    // base class.
    if (const int upDown = SpinButtonCtrl::ClickedUpDown(AreaRect(kSpin, *rect), *point)) {
        cell->SetDaan(StepCount(cell->GetDaan(0), upDown));
        // The new count is already in the cell; the view is updated so that it shows.
        if (iCellPage* page = Page())
            page->UpdateView();
        return;
    }
    CellBaseTemplete::OnLButtonUp(cell, rect, point);
}
