#pragma once
// The page model of one worksheet: the title block (the sheet head: title and head lines) and
// the data blocks in insertion order, placed on one rectangle plane whose width is the
// printable width of the paper (PageData). Blocks are kept kBlockGap apart.
//
// Page text form (GenerateText / LoadText): a node tree "SUBJECT" with the children
// "PARAMETER" (the four blanks in page units and the title flag: "M_PAGELEFTBLANK",
// "M_PAGERIGHTBLANK", "M_PAGETOPBLANK", "M_PAGEBOTTOMBLANK", "M_BTITLESHOW"), "HEADOS" (the
// title block) and "DATAOS_0", "DATAOS_1", ... (the data blocks, up to the first missing
// index); each block node holds its plane rectangle ("L", "T", "R", "B", all 0 without a
// place) and the block's own text form.
//
// Invariants: a block is visible exactly when it has a place on the plane; every data block
// in the list has one (a stored rectangle that the plane refuses is replaced by a place at
// the bottom); the title block has one exactly when the title is shown, and it is never in
// the data-block list. The model owns its blocks; blocks handed in are copied.
//
// Owned by its PageData, whose geometry, settings, active block and page control it uses
// through iBlockPage.
// User-interface thread only.
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/bindings/globalPtr.h"
#include "page/model/BlockPage.h"
#include "page/model/CellBaseTemplete.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/RectPlane.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

// A placed block and its rectangle.
using BlockRect = PlaneEntry<CellDataOneSet>;

class SORVANE_API CellDataAllSet : public globalPtr<CellDataAllSet> {
public:
    static constexpr const char* kMsgClassName = "CellDataAllSet";
    static constexpr int kBlockGap = 10;

    // An empty sheet whose title is shown; registers the base and title templates (when no
    // template holds their names yet) and subscribes the tick.
    explicit CellDataAllSet(iBlockPage& page);
    virtual ~CellDataAllSet();
    CellDataAllSet(const CellDataAllSet&) = delete;
    CellDataAllSet& operator=(const CellDataAllSet&) = delete;

    // The tick (MSG_IDLE): nothing; -1.
    virtual intptr_t f_MSG_IDLE();

    // Deletes every data block and empties the plane (the title block loses its place).
    void ClearBlocks();
    // The title block from the page settings: the title shown flag, the title fonts, the
    // title (question) and answer title (answer), one cell per enabled head line whose
    // answer is two blanks, all head lines in one row.
    void BuildTitleBlock();
    // Questions (1) or answers (0) on the whole sheet; the view repaints unless noRedraw.
    void ShowTimuAll(int mode, int noRedraw);
    // Shuffles the cells of every data block.
    void RandOrderBlocks();
    // Asks whether the sheet's data blocks may go ("是否 清空 已生成的题目？"), only when there
    // is one; true when there is none or the answer was Yes.
    bool ConfirmClear();
    // After asking (ConfirmClear), deletes every data block.
    void ClearPage();
    // After asking, deletes the data block (or hides the title block) and packs the rest up.
    void DeleteBlock(CellDataOneSet* block);
    bool GetBlockRect(const CellDataOneSet* block, CRect& rect) const;
    // Moves every block up as far as the block gap allows.
    void PackBlocksUp();
    // The first block (title block first) that holds the cell, or null.
    CellDataOneSet* FindBlockOfCell(const CellBaseData* cell);
    // Gives the block its place: at the top (pushing the others down) or below the lowest
    // block, as wide as the block but at most the printable width. False when the plane
    // refuses the place (a block taller than the plane).
    bool PlaceBlock(CellDataOneSet* block, bool atBottom);
    // Takes the title block off the plane and, when the title is shown, lays it out and
    // places it at the top.
    void RelayoutTitle();
    // Lays the block's cells out again: 0 keeps its rectangle, 1 its top-left with the new
    // height, 2 places it at the top, 3 at the bottom (both at the printable width).
    void RelayoutBlock(int mode, CellDataOneSet* block);
    // Appends a copy of the block with the section fonts at the bottom and makes it active;
    // returns the copy.
    CellDataOneSet* AddNewBlock(const CellDataOneSet& source);
    // Appends the plain text of the title block (when shown) and of every data block.
    std::wstring& PageToString(std::wstring& text, int showQuestions);
    // The page text form (UTF-8).
    std::string GenerateText();
    // The data blocks' part of the page text form: "SUBJECT" with only the "DATAOS_i"
    // children (each block's place, fonts and cells); empty when there is no data block. The
    // blanks, the sheet head and whether questions or answers show are not in it, so it
    // changes exactly when the sheet's problems, their blocks or their places change.
    std::string GenerateDataText();
    // Replaces the sheet by the page text form; newBlocks receives the loaded data blocks.
    // False when the text does not parse (the sheet is then empty and the title unplaced).
    bool LoadText(const std::string& text, std::vector<CellDataOneSet*>& newBlocks);
    // Every registered cell template hears of a change of the system colours.
    void NotifySysColorChange();

    CellDataOneSet* GetTitleBlock() { return &m_TitleBlock; }
    const std::vector<CellDataOneSet*>& GetDataBlocks() const { return m_DataBlocks; }
    bool IsDataBlock(const CellDataOneSet* block) const;
    const RectPlane<CellDataOneSet>& GetPlane() const { return m_Plane; }
    RectPlane<CellDataOneSet>& GetPlane() { return m_Plane; }
    int GetBlockGap() const { return m_BlockGap; }
    int GetShowTimu() const { return m_ShowTimu; }
    int GetTitleShown() const { return m_bTitleShow; }
    void SetTitleShown(int shown) { m_bTitleShow = shown ? 1 : 0; }

private:
    // The layout steps after a block got its place: cells measured and laid out to the
    // place's width, the block's view limits; the toolbar and the control follow.
    void LayoutToPlace(CellDataOneSet* block);
    void WriteBlock(serialize_utf8* node, CellDataOneSet* block);
    void WriteDataBlocks(serialize_utf8& root);
    void RefreshControl();
    // Forgets the block wherever the page geometry remembers it.
    void Forget(const CellDataOneSet* block);

    iBlockPage& m_Page;
    Msg<CellDataAllSet> m_Msg;
    CellDataOneSet m_TitleBlock;
    std::vector<CellDataOneSet*> m_DataBlocks;
    int m_BlockGap = kBlockGap;
    RectPlane<CellDataOneSet> m_Plane;
    CellBaseTemplete m_BaseTemplete;
    TitleCellTemplete m_TitleTemplete;
    int m_ShowTimu = 1;
    int m_bTitleShow = 1;
};
