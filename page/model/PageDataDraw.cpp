// Drawing of the sheet: the blocks, page outlines, corner brackets (the blank handles), the
// margin guide while a blank is dragged and the outline of a block being moved.
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/paint/CDC.h"
#include "page/paint/CommonRes.h"

namespace {

constexpr COLORREF kBracketColor = RGB(180, 180, 180);
constexpr COLORREF kGuideColor = RGB(100, 50, 50);
constexpr COLORREF kGuideTextColor = RGB(239, 100, 50);
constexpr COLORREF kMovedOutlineColor = RGB(34, 177, 76);

// Needs at least one point, because the first is read before the loop starts. The line uses
// whatever pen the context has selected, so callers pick the pen first.
void Polyline(CDC* dc, std::initializer_list<CPoint> points) {
    auto it = points.begin();
    dc->MoveTo(*it);
    for (++it; it != points.end(); ++it)
        dc->LineTo(*it);
}

// The closed outline of a rectangle: its four edges.
void Outline(CDC* dc, const CRect& r) {
    Polyline(dc, {{r.left, r.top},
                  {r.right, r.top},
                  {r.right, r.bottom},
                  {r.left, r.bottom},
                  {r.left, r.top}});
}

}  // namespace

// The steps build on each other: the background covers the whole target, the blocks go over it,
// the page marks go over the blocks, and only then is the finished picture copied from the second
// context.
void PageData::DrawPage(CDC* dc, CDC* second, CRect visible) {
    if (!dc)
        return;
    CellPageScope scope(this);
    dc->SelectFont(m_PageFont);
    if (second)
        second->SelectFont(m_PageFont);
    // Buffering without a second context falls back to painting dc directly. The font is selected
    // on both contexts above because either one may turn out to be the target.
    CDC* target = m_bDoubleBuffer && second ? second : dc;
    const CRect area{0, 0, visible.Width(), visible.Height()};
    // Output goes to paper and files: always white, whatever the desktop's colours.
    target->FillSolidRect(area, m_OutputMode ? RGB(255, 255, 255) : GetSysColor(COLOR_WINDOW));

    const std::list<BlockRect>& hits = GetBlocksInRect(visible);
    const std::vector<BlockRect> blocks(hits.begin(), hits.end());  // drawing may query again
    for (const BlockRect& entry : blocks) {
        CRect rect = entry.rect;
        // Takes a plane rectangle to target coordinates in one step: adding the blanks gives the
        // sheet position, subtracting the visible corner gives the target position. With a left
        // blank of 57 and visible.left 20, a block at plane x 100 is drawn at 137.
        rect.OffsetRect(m_LeftBlank - visible.left, m_TopBlank - visible.top);
        entry.ptr->DrawOneSet_OS(target, visible, rect);
    }

    if (!m_OutputMode) {
        // The saved state spans the shifted origin and the pens and text settings chosen by the
        // overlay steps, which do not all put them back themselves.
        const int saved = target->SaveDC();
        // Outlines, handles and guides are drawn in sheet coordinates moved to the target.
        if (QPainter* painter = target->GetPainter())
            painter->translate(-visible.left, -visible.top);
        DrawPageOutlines(target, visible);
        if (!ExerciseMode()) {
            DrawCornerBrackets(target, visible);
            DrawMarginGuide(target, visible);
            if (m_DragMode == kDragMove) {
                target->SelectPen(MakePen(PS_DASHDOT, 1, kMovedOutlineColor));
                Outline(target, m_DragRect);
            }
        }
        target->RestoreDC(saved);
    }

    // Here second cannot be null: without it the target is dc, which was checked at the top.
    if (target == second) {
        if (const auto* image = dynamic_cast<const QImage*>(second->GetDevice()))
            dc->BitBlt(0, 0, area.right, area.bottom, *image, 0, 0);
    }
}

// Page 1 also takes in the top blank and the last page the bottom blank; pages between them are
// only as high as the printable area. With a paper height of 1123, blanks 76 and 57 and two pages,
// the printable height is 990: page 1 spans rows 0 to 1065 and page 2 rows 1066 to 2112.
void PageData::DrawPageOutlines(CDC* dc, const CRect& visible) {
    // Held in 64 bits so that the products with the page number below are not computed in int.
    const int64_t height = GetPrintableHeight();
    const int pages = GetPageCount();
    const int last = PageAtSheetY(visible.bottom);
    for (int i = PageAtSheetY(visible.top); i <= last; ++i) {
        const int64_t top = i == 1 ? 0 : m_TopBlank + (i - 1) * height;
        int64_t bottom = m_TopBlank + i * height - 1;
        if (i == pages)
            bottom += m_BottomBlank;
        const int t = static_cast<int>(top);
        const int b = static_cast<int>(std::min<int64_t>(bottom, INT32_MAX));
        const int l = 0;
        const int r = m_PaperWidth;
        dc->MoveTo(l, t);
        dc->LineTo(r, t);
        dc->MoveTo(r - 1, t);
        dc->LineTo(r - 1, b);
        dc->MoveTo(r, b);
        dc->LineTo(l, b);
        dc->MoveTo(l, b);
        dc->LineTo(l, t);
    }
}

// The top of the first page and the bottom of the last get full brackets whose strokes reach out
// into the blanks; these are the strokes HitTest accepts as blank handles. At a page break the
// brackets are only marks and cannot be dragged.
void PageData::DrawCornerBrackets(CDC* dc, const CRect& visible) {
    const QPen old = dc->SelectPen(MakePen(PS_SOLID, 1, kBracketColor));
    const int h = kHandleLength;
    const int s = h / 4;
    const int height = GetPrintableHeight();
    const int lx = m_LeftBlank;
    const int rx = m_PaperWidth - m_RightBlank;
    const int lastPage = GetPageCount() - 1;
    const int first = PageAtSheetY(visible.top) - 1;
    const int last = PageAtSheetY(visible.bottom) - 1;
    for (int k = first; k <= last; ++k) {
        // Pages count from 0 here, so page k starts k printable heights below the top blank, and
        // by is the first row after it.
        const int ty = m_TopBlank + k * height;
        const int by = ty + height;
        if (k == 0) {
            Polyline(dc, {{lx, ty - h}, {lx, ty}, {lx - h, ty}});
            Polyline(dc, {{rx + h, ty}, {rx, ty}, {rx, ty - h}});
        } else {
            // At a break the horizontal stroke sits s = 24 / 4 = 6 pixels inside the page. With a
            // break at row 1066, the lower page has its stroke at 1072 and the upper page at 1060,
            // so the two stay apart.
            Polyline(dc, {{lx - h, ty + s}, {lx, ty + s}, {lx, ty}});
            Polyline(dc, {{rx + h, ty + s}, {rx, ty + s}, {rx, ty}});
        }
        if (k == lastPage) {
            Polyline(dc, {{rx, by + h}, {rx, by}, {rx + h, by}});
            Polyline(dc, {{lx - h, by}, {lx, by}, {lx, by + h}});
        } else {
            Polyline(dc, {{rx + h, by - s}, {rx, by - s}, {rx, by}});
            Polyline(dc, {{lx - h, by - s}, {lx, by - s}, {lx, by}});
        }
    }
    dc->SelectPen(old);
}

void PageData::DrawMarginGuide(CDC* dc, const CRect& visible) {
    // The density test guards the division that turns the blank into millimetres.
    if (m_DragMode < kDragLeftBlank || m_DragMode > kDragBottomBlank || m_DensityX <= 0)
        return;
    int blank = 0, line = 0;
    switch (m_DragMode) {
        case kDragLeftBlank:
            blank = m_LeftBlank;
            line = m_LeftBlank;
            break;
        case kDragRightBlank:
            blank = m_RightBlank;
            line = m_PaperWidth - m_RightBlank;
            break;
        case kDragTopBlank:
            blank = m_TopBlank;
            line = m_TopBlank;
            break;
        default:
            blank = m_BottomBlank;
            line = GetSheetHeight() - m_BottomBlank;
            break;
    }
    // Truncation drops the extra pixel that the blanks carry. At 96 DPI the density is about 3.78,
    // so a blank of 57 gives 15.08, then 15, and the label reads 1.5cm. The horizontal density
    // serves the top and bottom blanks too, matching how they are set.
    const int mm = static_cast<int>(blank / m_DensityX);
    wchar_t label[32];
    std::swprintf(label, 32, L"%d.%dcm", mm / 10, mm % 10);
    // The label box needs 38 pixels beside a vertical line (35 wide plus a gap of 3) and 28 beside
    // a horizontal one, so from 40 on it fits inside the blank. In a narrower blank it moves to
    // the other side of the line, over the printable area.
    const bool wide = blank >= 40;
    // The visible sheet, in sheet coordinates (the context is moved by its top-left).
    const int middleY = visible.top + visible.Height() / 2;
    const int middleX = visible.left + visible.Width() / 2;
    CRect box;
    dc->SelectPen(MakePen(PS_DASHDOT, 1, kGuideColor));
    if (m_DragMode == kDragLeftBlank || m_DragMode == kDragRightBlank) {
        dc->MoveTo(line, visible.top);
        dc->LineTo(line, visible.bottom);
        // The equality covers four cases: a wide left blank and a narrow right one put the box
        // left of the line, the other two put it right.
        const bool before = (m_DragMode == kDragLeftBlank) == wide;
        box = before ? CRect{line - 38, middleY, line - 3, middleY + 25}
                     : CRect{line + 3, middleY, line + 38, middleY + 25};
    } else {
        dc->MoveTo(visible.left, line);
        dc->LineTo(visible.right, line);
        const bool above = (m_DragMode == kDragTopBlank) == wide;
        box = above ? CRect{middleX, line - 28, middleX + 35, line - 3}
                    : CRect{middleX, line + 3, middleX + 35, line + 28};
    }
    dc->SetTextColor(kGuideTextColor);
    dc->SetBkMode(TRANSPARENT);
    dc->DrawText(label, box, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void PageData::DrawHandle(CDC* dc, int x, int y) {
    CommonRes::DrawHandle(dc, x, y);
}

void PageData::DrawMaskedBitmap(const QImage& bitmap, CDC* dc, int x, int y) {
    CommonRes::DrawMaskedBitmap(bitmap, dc, x, y);
}
