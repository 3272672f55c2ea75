#pragma once
// RuleTitleTemplete: the title cell of a section in a sheet of sections ("RuleTitleTemplete").
// Its question text is the section's name, its answer text the section's problem count
// (the count one generation may ask for, RHData::kMinWanted..kMaxWanted: 1..200, written
// "%d"). The cell (426 plus the scroll-bar width, by 32): the title box, the
// label "生成题目数:", the count box and a spin button that ends 34 pixels before the right
// edge. Both boxes are edited in place (areas 0 and 1); a count typed in is held to 1..200, and
// the spin button steps it by one within 1..200. User-interface thread only.
#include <string>

#include "page/model/CellBaseTemplete.h"

class RuleTitleTemplete : public CellBaseTemplete {
public:
    enum Area : int { kNone = -1, kTitle = 0, kCount = 1, kLabel, kSpin };

    RuleTitleTemplete();
    ~RuleTitleTemplete() override;

    // The system's vertical scroll-bar width (the spin button's width).
    static int SpinWidth();
    static CSize CellSize();
    static CRect AreaRect(Area area, const CRect& cell);
    // The edit area or the spin button under the point, kLabel on the label, else kNone.
    static Area AreaAt(const CRect& cell, CPoint point);
    // The count read from a text as a section's count is (PGCore::SectionCount), as text.
    static std::wstring ClampCount(const std::wstring& text);
    // The count stepped by one (up: 1, down: 2), held to the same limits, as text.
    static std::wstring StepCount(const std::wstring& count, int upDown);

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
    // The count box when the point lies on it, else the title box.
    int GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point) override;
    int GetLastPos(CellBaseData*) override { return kCount; }
    int GetAreaFromPos(CellBaseData* cell, CRect* rect, int n) override;
    // 0 the name, 1 the count, others "ERR".
    std::wstring GetEditString(CellBaseData* cell, int area) override;
    void SetEditString(CellBaseData* cell, std::wstring text, int area) override;
    void OnLButtonDown(CellBaseData* cell, CRect* rect, CPoint* point) override;
    void OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point) override;
};
