#pragma once
// A page at 96 DPI (A4: 794 x 1123, blanks 57, 76, 57, 57, printable 680 x 990) on a fake bus
// with the shell's settings service and a diagnostic recorder, with the page control's view
// margins (30, 60, 30, 60) and a recording stand-in for the control. Cells measure 100 x 20
// (fixed templates), so layouts do not depend on glyph metrics.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "FixedTemplete.h"
#include "foundation/bindings/TivolkBinding.h"
#include "interfaces/BusIds.h"
#include "page/model/CellBaseData.h"
#include "page/model/CellDataAllSet.h"
#include "page/model/CellDataOneSet.h"
#include "page/model/PageData.h"
#include "page/model/TempleteMap.h"
#include "page/model/iPageControl.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeLocalData.h"
#include "testsupport/FakeTivolk.h"

class RecordingControl final : public iPageControl {
public:
    void UpdateWnd() override { ++updates; }
    void UpdateView() override { ++redraws; }
    void UpdateCellToolbar() override { ++toolbarUpdates; }
    void FocusView() override { focus = true; }
    bool ViewHasFocus() override { return focus; }
    CPoint CursorInView() override { return cursor; }
    CPoint ViewToScreen(CPoint p) override { return {p.x + 1000, p.y + 2000}; }
    void EndCellEdit() override { ++editsEnded; }
    void ForgetCellEdit(const CellDataOneSet* block, const CellBaseData* cell) override {
        forgotten.push_back({block, cell});
    }
    int StartEdit(CellBaseData* cell, int firstChar, const CPoint*) override {
        edits.push_back({cell, firstChar});
        return 1;
    }
    int OnCellTempleteNotify(CellBaseData*, long, long) override { return 1; }
    int ScreenMode() override { return screenMode; }
    void LeaveScreenModes() override {
        ++screenModesLeft;
        screenMode = kNormal;
    }
    bool HasParentWindow() override { return hasParent; }
    QWidget* PageView() override { return nullptr; }

    int updates = 0;
    int redraws = 0;
    int toolbarUpdates = 0;
    int editsEnded = 0;
    int screenModesLeft = 0;
    int screenMode = kNormal;
    bool focus = false;
    bool hasParent = true;
    CPoint cursor;
    std::vector<std::pair<const CellDataOneSet*, const CellBaseData*>> forgotten;
    std::vector<std::pair<CellBaseData*, int>> edits;
};

class PageFixture : public ::testing::Test {
protected:
    PageFixture() {
        SetTivolkPtr(&bus);
        shell.SubscribeOn(bus);
        bus.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics);
        for (FixedTemplete* t : {&cellTemplete, &titleTemplete, &baseTemplete})
            Add2TempleteMap(t);
    }
    ~PageFixture() override {
        page.reset();  // its bus bindings end on the fake bus
        SetTivolkPtr(nullptr);
    }

    // Makes the page (after the test has filled the settings) and lays out its view.
    PageData& MakePage(int dpi = 96) {
        page = std::make_unique<PageData>();
        page->InitGeometry(dpi, dpi);
        page->SetViewMargins({30, 60, 30, 60});
        page->SetVisibleArea({0, 0, 854, 720});
        page->SetDrawingArea({0, 0, 794, 600});
        page->SetControl(&control);
        return *page;
    }

    // A block of n cells "q1".."qn" / "a1".."an" with the fixed template.
    static CellDataOneSet Block(int n, const std::wstring& prefix = L"") {
        CellDataOneSet block;
        for (int i = 1; i <= n; ++i) {
            CellBaseData cell;
            cell.SetText(prefix + L"q" + std::to_wstring(i), prefix + L"a" + std::to_wstring(i));
            cell.SetCellTmpltName(L"Fixed");
            block.PushData_OS(cell);
        }
        return block;
    }

    // A block owned by the test, placed on the page's plane at the rectangle.
    CellDataOneSet* PlaceTestBlock(const CRect& rect) {
        CellDataOneSet* block = &testBlocks.emplace_back();
        EXPECT_TRUE(page->GetAllSet().GetPlane().Place(block, rect));
        return block;
    }

    // The middle of the cell, relative to the block's drawing rectangle.
    static CPoint MiddleOf(CellDataOneSet* block, CellBaseData* cell) {
        CRect rect;
        EXPECT_TRUE(block->GetCellDrawRectFromPtr_OS(cell, rect));
        return rect.CenterPoint();
    }

    CRect RectOf(const CellDataOneSet* block) {
        CRect rect;
        EXPECT_TRUE(page->GetAllSet().GetBlockRect(block, rect));
        return rect;
    }

    FakeTivolk bus;
    FakeLocalData shell;
    DiagnosticRecorder diagnostics;
    FixedTemplete cellTemplete{L"Fixed"};
    FixedTemplete titleTemplete{L"TitleCellTemplete"};
    FixedTemplete baseTemplete{L"CellBaseTemplete"};
    RecordingControl control;
    std::deque<CellDataOneSet> testBlocks;  // outlives the page, whose plane may name them
    std::unique_ptr<PageData> page;
};
