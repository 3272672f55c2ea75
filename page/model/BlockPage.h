#pragma once
// What a block and the page model ask of the page geometry that holds them: the page's font
// and marks, the active, pressed, limiting and covered blocks, where a block lies on the
// sheet, scrolling, the blanks and printable width, the page settings, the page control, the
// context menu under construction, forgetting a block or cell that is being freed, and the
// page model's deletion and new layout of a block (so that a block reaches its page model
// through its page). The page geometry (PageData) implements it; a block holds it as its page
// (CellDataOneSet::SetPageData_OS), the page model (CellDataAllSet) as the page it belongs to.
//
// PageOutputMode makes the page draw for output (output mode on, double buffering off) until
// it ends; the page's output scope and a block's sample picture both use it.
//
// User-interface thread only.
#include "page/model/CellPage.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CellBaseData;
class CellDataOneSet;
class PageSettingsData;
class QFont;
class QImage;
class iPageControl;

class SORVANE_API iBlockPage : public iCellPage {
public:
    // Menu groups: command ids are group x 1024 + command.
    enum : int { kMenuCell = 1, kMenuBlock = 2, kMenuPage = 3 };

    // The page control (null: none).
    virtual iPageControl* GetControl() const = 0;
    virtual PageSettingsData& GetSettings() = 0;

    // Geometry
    virtual void SetBlanks(int left, int top, int right, int bottom) = 0;
    virtual int GetLeftBlank() const = 0;
    virtual int GetRightBlank() const = 0;
    virtual int GetTopBlank() const = 0;
    virtual int GetBottomBlank() const = 0;
    // At least 1.
    virtual int GetPrintableWidth() const = 0;
    // The block's plane rectangle moved by the blanks (sheet coordinates); false when it has
    // no place.
    virtual bool GetBlockDocRect(const CellDataOneSet* block, CRect& rect) const = 0;
    // Scrolls so that the sheet rectangle shows.
    virtual void ScrollIntoView(CRect sheetRect) = 0;
    // The view has the focus and the pointer lies in the view rectangle, edges included.
    virtual bool IsCursorIn(const CRect& viewRect) const = 0;
    // The view points of the last left press and release.
    virtual CPoint GetDownPoint() const = 0;
    virtual CPoint GetUpPoint() const = 0;

    // Blocks
    virtual bool IsActiveBlock(const CellDataOneSet* block) = 0;
    // Makes the block the active one (ignored while Shift or Ctrl is held, and for a block
    // without a place); the old block leaves its cell and selection; with scroll the block
    // is scrolled into view. Null leaves no block active.
    virtual void SetActiveBlock(CellDataOneSet* block, bool scroll) = 0;
    virtual CellDataOneSet* GetPressedBlock() = 0;
    virtual void SetPressedBlock(CellDataOneSet* block) = 0;
    // The neighbours that stopped the last resize, and the blocks under a moved block.
    virtual bool IsLimitingBlock(const CellDataOneSet* block) const = 0;
    virtual bool IsCoveredBlock(const CellDataOneSet* block) const = 0;
    // The page model, after asking, deletes the block (which may free it) or hides the title.
    virtual void DeleteBlock(CellDataOneSet* block) = 0;
    // The page model lays the block out again (CellDataAllSet::RelayoutBlock's modes).
    virtual void RelayoutBlock(int mode, CellDataOneSet* block) = 0;
    // The block, or the cell of the block, is being freed: the page and its control let go.
    virtual void ForgetBlock(const CellDataOneSet* block) = 0;
    virtual void ForgetCell(const CellDataOneSet* block, const CellBaseData* cell) = 0;

    // Drawing
    virtual const QFont& GetPageFont() const = 0;
    // The sign on a block that a moved block covers.
    virtual const QImage& GetPageBitmap() const = 0;
    virtual void SetOutputMode(int mode) = 0;
    virtual int GetDoubleBuffer() const = 0;
    virtual void SetDoubleBuffer(int on) = 0;

    // The owner of a group of the context menu under construction, or null.
    virtual void* GetMenuOwner(int group) const = 0;

protected:
    ~iBlockPage() = default;
};

// While it lives, the page draws for output: output mode on and double buffering off; both
// are as they were when it ends.
class PageOutputMode {
public:
    explicit PageOutputMode(iBlockPage& page)
        : m_Page(page), m_OutputMode(page.OutputMode()), m_DoubleBuffer(page.GetDoubleBuffer()) {
        page.SetOutputMode(1);
        page.SetDoubleBuffer(0);
    }
    ~PageOutputMode() {
        m_Page.SetOutputMode(m_OutputMode);
        m_Page.SetDoubleBuffer(m_DoubleBuffer);
    }
    PageOutputMode(const PageOutputMode&) = delete;
    PageOutputMode& operator=(const PageOutputMode&) = delete;

private:
    iBlockPage& m_Page;
    int m_OutputMode;
    int m_DoubleBuffer;
};
