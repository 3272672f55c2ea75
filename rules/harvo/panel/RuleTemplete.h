#pragma once
// RuleTemplete: the cell template of one rule instance in a sheet of sections ("RuleTemplete").
// The cell's answer text is the map-store key of the instance's head record; the record lives
// in the cell's extra memory while the page shows it, loaded from the store on first use (a
// key without an entry gives an empty record) with the problem types its rule offers.
//
// The cell (288 x 64): on the top line a check box (take part or not), the rule's icon and the
// name box (edited in place); on the bottom line, right-aligned, the problem-type button and
// the buttons "Edit", "Clone" and "Delete". While the instance is unchecked the name box and
// the problem-type button are disabled, and neither they nor "Edit" react. Every change of the
// record (check flag, problem type, edit dialog, name) stores it again in the map store and
// the cell's answer text becomes the key it is stored under. "Clone" adds a new section
// holding this instance to the page (into its active block when there is one and it has room
// for one more instance); "Delete" removes the cell. User-interface thread only.
#include <string>
#include <vector>

#include "page/model/CellBaseTemplete.h"

class CellDataOneSet;
class RHData;
class iCellPage;

class RuleTemplete : public CellBaseTemplete {
public:
    enum Area : int {
        kNone = -1,
        kName = 0,  // the one edit area
        kCheck,
        kIcon,
        kTiType,
        kEdit,
        kClone,
        kDelete,
    };
    static constexpr int kWidth = 288;
    static constexpr int kHeight = 64;

    RuleTemplete();
    ~RuleTemplete() override;

    // The rectangle of an area within the cell rectangle; empty for kNone.
    static CRect AreaRect(Area area, const CRect& cell);
    // The area under the point (edges included), kNone elsewhere.
    static Area AreaAt(const CRect& cell, CPoint point);
    // The cell's record (its extra memory), or null.
    static RHData* Record(CellBaseData* cell);
    // Stores the cell's record in the map store; when the key differs from the cell's answer
    // text, the answer text becomes the new key (true); else false.
    static bool StoreRecord(CellBaseData* cell);
    // The block that a section of one instance starts as: title "RuleTitleTemplete" with the
    // name and the count "12", one "RuleTemplete" cell per key.
    static void MakeSection(CellDataOneSet& block, const std::wstring& name,
                            const std::vector<std::string>& keys);
    // Hands such a block to the page with the page's active block as the target, as
    // AddNewSubjects does, unless the section that would take its instances (the active block
    // when it is a data block, else the new one) would then hold more than
    // PGCore::kMaxInstances: then the user is told and nothing is added (false).
    static bool AddSection(iCellPage& page, CellDataOneSet& block);

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
    // The name box while the instance is checked, else -1.
    int GetEditArea(CellBaseData* cell, CRect* rect, CPoint* point) override;
    int GetAreaFromPos(CellBaseData* cell, CRect* rect, int n) override;
    // Area 0: the record's name; others "".
    std::wstring GetEditString(CellBaseData* cell, int area) override;
    // Area 0 renames the record (and stores it).
    void SetEditString(CellBaseData* cell, std::wstring text, int area) override;
    void OnLButtonDown(CellBaseData* cell, CRect* rect, CPoint* point) override;
    void OnLButtonUp(CellBaseData* cell, CRect* rect, CPoint* point) override;
    void OnRButtonDown(CellBaseData*, CRect*, CPoint*) override {}
    void OnRButtonUp(CellBaseData*, CRect*, CPoint*) override {}
    void OnLButtonDblClk(CellBaseData*, CRect*, CPoint*) override {}
    unsigned OnKeyDown(CellBaseData*, unsigned*) override { return 0; }
    void OnKeyUp(CellBaseData*, unsigned*) override {}
    void OnChar(CellBaseData*, unsigned*) override {}
    void OnMouseMove(CellBaseData*, CPoint*) override {}
    void ToolTipNeedText(CellBaseData* cell, CRect rect, CPoint point, std::wstring& text) override;
    void NewExtraMem(CellBaseData* cell) override;
    void DeleteExtraMem(CellBaseData* cell) override;

    // Opens the problem-type dialog on the record (only while checked); stores it on OK.
    void EditTiType(CellBaseData* cell);
    // Opens the instance in its rule's panel (only while checked); stores the record after.
    void EditInstance(CellBaseData* cell);
    // Hands a new section holding this instance to the page, with the page's active block
    // (AddSection).
    void CloneCell(CellBaseData* cell);
};
