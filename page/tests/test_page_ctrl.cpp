// The page control and its windows, offscreen: handing it generated sets, the layout of its
// children (centred, scrolled, both scroll bars), scroll steps and the wheel, full-screen and
// exercise mode, several controls at once, the in-place editor, the control as the host of
// its windows, the view's translation of Qt events, and the tab strip.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QTextCursor>
#include <QToolBar>
#include <QVBoxLayout>
#include <memory>

#include "PageCtrlFixture.h"
#include "page/model/db_sample.h"
#include "page/output/PageScroll.h"
#include "page/paint/CDC.h"
#include "page/widgets/CellEdit.h"
#include "page/widgets/CellToolbar.h"
#include "page/widgets/PageCtrl.h"
#include "page/widgets/PageHost.h"
#include "page/widgets/PageTab.h"
#include "page/widgets/PageView.h"
#include "platform/runtime/InputState.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/VirtualKeys.h"

namespace {

// Records the bus messages the page control must not send itself.
class BusRecorder final : public iMsg {
public:
    // Only the message id is kept, and both arguments and the reference parameter are left
    // untouched, so the recorder can watch the bus without answering anything for other listeners.
    intptr_t Run(unsigned int id, uintptr_t, intptr_t, int&) override {
        ids.push_back(id);
        return 0;
    }
    void Reset() override {}
    std::vector<unsigned> ids;
};

class PageCtrlTest : public PageCtrlFixture {
protected:
    // A control alone in a window of that client size.
    CPageCtrl& Control(int width, int height) {
        ShowControl(width, height);
        // Fixed pixel figures in the tests, such as the sheet width 794 + 30 + 30 = 854, rest on
        // this value, so another screen resolution shows up here first. The check is an EXPECT
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(ctrl->GetPageData().GetPaperWidth(), 794) << "96 DPI";
        return *ctrl;
    }
    // Gives the block's rectangle on the sheet plane, the coordinates in which blocks are placed
    // and moved, not those of the scrolled view. A block that is not found fails the test here,
    // but the caller still gets a rectangle back.
    static CRect PlaneRect(CPageCtrl& c, const CellDataOneSet* block) {
        CRect rect;
        EXPECT_TRUE(c.GetPageData().GetAllSet().GetBlockRect(block, rect));
        return rect;
    }
    // Gives a point inside a cell in view coordinates, ready for a mouse event. The middle of the
    // cell is relative to its block, so the block's document position is added before the scroll
    // position is taken into account.
    CPoint CellInView(CellDataOneSet* block, int index) {
        PageData& p = ctrl->GetPageData();
        CRect doc;
        EXPECT_TRUE(p.GetBlockDocRect(block, doc));
        const CPoint m = MiddleOf(block, block->GetCell_OS(index));
        // The point travels as a rectangle without width or height, because DocToView converts
        // rectangles; only its corner is used afterwards.
        const CRect view = p.DocToView({doc.left + m.x, doc.top + m.y, 0, 0});
        return {view.left, view.top};
    }
};

TEST_F(PageCtrlTest, AddNewSubjectsCopiesIntoTheFocusedBlockOrANewOne) {
    CPageCtrl& c = Control(900, 700);
    BusRecorder recorder;
    bus.Subscribe(MSG_PAGE_UPDATED, &recorder);
    bus.Subscribe(MSG_PAGE_UPDATED_2, &recorder);
    CellDataAllSet& sheet = c.GetPageData().GetAllSet();

    CellDataOneSet empty;
    // An empty set and a null pointer are both accepted as the source, and neither may leave an
    // empty block behind.
    c.AddNewSubjects(&empty, nullptr);
    c.AddNewSubjects(nullptr, nullptr);
    EXPECT_EQ(c.GetDataOSSize(), 0) << "an empty set changes nothing";

    // The same generated set is handed over several times below, which works only if its cells are
    // copied and never moved out of it.
    CellDataOneSet generated = Block(8);
    c.AddNewSubjects(&generated, c.GetActiveOS());
    ASSERT_EQ(c.GetDataOSSize(), 1) << "no block had the focus: a new block";
    CellDataOneSet* first = sheet.GetDataBlocks()[0];
    EXPECT_EQ(c.GetActiveOS(), first);
    EXPECT_EQ(first->GetDataSize_OS(), 8);
    EXPECT_EQ(generated.GetDataSize_OS(), 8) << "the caller keeps its set";

    // Into the focused block: appended in place, caret on the first new cell, in view.
    for (int i = 0; i < 4; ++i)
        c.AddNewSubjects(&generated, c.GetActiveOS());
    // The first call made a block of 8 cells and the loop appended 4 * 8 more, giving 40. The last
    // batch therefore starts at index 32, whose displayed number is 33 because numbering starts at
    // 1.
    EXPECT_EQ(c.GetDataOSSize(), 1);
    EXPECT_EQ(first->GetDataSize_OS(), 40);
    EXPECT_EQ(first->GetActiveCell_OS(), first->GetCell_OS(32));
    EXPECT_EQ(first->GetCell_OS(32)->GetIdx(), 33) << "numbered again";
    CRect doc, cell;
    ASSERT_TRUE(c.GetPageData().GetBlockDocRect(first, doc));
    // The cell rectangle comes back relative to its block. It needs the block's document offset
    // first and the conversion to the view second; without the offset the visibility check would
    // measure the wrong place.
    first->GetCellDrawRectFromPtr_OS(first->GetCell_OS(32), cell);
    cell.OffsetRect(doc.left, doc.top);
    const CRect view = c.GetPageData().DocToView(cell);
    EXPECT_GE(view.top, 0);
    EXPECT_LE(view.bottom, c.GetPageData().GetDrawingArea().bottom) << "scrolled into view";

    // The title block never takes problems; a block that is no longer there neither.
    c.AddHeadOS();
    ASSERT_TRUE(sheet.GetPlane().IsPlaced(sheet.GetTitleBlock()));
    const int titleCells = sheet.GetTitleBlock()->GetDataSize_OS();
    c.AddNewSubjects(&generated, sheet.GetTitleBlock());
    EXPECT_EQ(sheet.GetTitleBlock()->GetDataSize_OS(), titleCells);
    EXPECT_EQ(c.GetDataOSSize(), 2);
    // This block was never placed on the sheet, so it stands for a stale target pointer. The count
    // rises from 2 to 3 while the stranger keeps its single cell, so the problems went into a new
    // block.
    CellDataOneSet stranger = Block(1);
    c.AddNewSubjects(&generated, &stranger);
    EXPECT_EQ(c.GetDataOSSize(), 3);
    EXPECT_EQ(stranger.GetDataSize_OS(), 1);

    EXPECT_TRUE(recorder.ids.empty()) << "the control sends no bus message itself";
    EXPECT_TRUE(bus.SentViaHost().empty());
    // The recorder is a local of this test while the bus belongs to the fixture and lives longer,
    // so both subscriptions must end before the recorder goes out of scope.
    bus.Unsubscribe(MSG_PAGE_UPDATED, &recorder);
    bus.Unsubscribe(MSG_PAGE_UPDATED_2, &recorder);
}

TEST_F(PageCtrlTest, LayoutCentresOrScrollsAndAddsBothBarsWhenOneMakesTheOtherNeeded) {
    // The empty sheet: 794 + 30 + 30 wide, 990 + 76 + 57 + 60 + 60 = 1243 high.
    CPageCtrl& c = Control(1200, 1400);
    PageData& p = c.GetPageData();
    ASSERT_EQ(p.GetDocHeight(), 1243);
    EXPECT_FALSE(c.GetVScroll()->isVisible());
    EXPECT_FALSE(c.GetHScroll()->isVisible());
    // The spare room is halved with the fraction dropped: (1200 - 854) / 2 = 173 and (1400 - 1243)
    // / 2 = 78. Adding the sheet size gives the far corner, 173 + 854 = 1027 and 78 + 1243 = 1321.
    EXPECT_EQ(c.GetSheetExtent(), (CRect{173, 78, 1027, 1321})) << "centred both ways";
    // The view covers the paper without its gaps, 30 at each side and 60 above and below: 173 + 30
    // = 203, 78 + 60 = 138, and 1321 - 60 = 1261 at the bottom.
    EXPECT_EQ(c.GetViewRect(), (CRect{203, 138, 997, 1261}));
    EXPECT_EQ(c.GetView()->geometry(), QRect(203, 138, 794, 1123));
    EXPECT_EQ(p.GetDrawingArea(), (CRect{0, 0, 794, 1123}));
    // Pixel (2, 2) lies outside the centred sheet, so it must show the control's own background.
    EXPECT_EQ(c.grab().toImage().pixel(2, 2), ToQColor(CPageCtrl::kBackColor).rgb());

    // Narrower than the sheet: it starts at the left edge minus the scroll position.
    const int bar = c.GetScrollBarWidth();
    window->resize(600, 1400);
    // The control is resized directly as well, so the checks do not depend on when the window's
    // layout hands the new size on.
    c.resize(600, 1400);
    EXPECT_TRUE(c.GetHScroll()->isVisible());
    EXPECT_FALSE(c.GetVScroll()->isVisible());
    EXPECT_EQ(p.GetVisibleArea(), (CRect{0, 0, 600, 1400 - bar}));
    // The scroll range is the part of the sheet that does not fit, 854 - 600 = 254. No vertical
    // bar is shown, so the full window width counts as visible.
    EXPECT_EQ(p.GetScrollXLimit(), 854 - 600);
    c.OnHScroll(SB_THUMBTRACK, 100);
    EXPECT_EQ(p.GetScrollX(), 100);
    // Scrolled by 100, the sheet would begin at -100. Its extent is cut to the visible area, and
    // the view, which would begin at -100 + 30 = -70, is cut to 0 as well; the hidden 70 pixels
    // reappear as the document offset.
    EXPECT_EQ(c.GetSheetExtent().left, 0) << "clipped";
    EXPECT_EQ(c.GetViewRect().left, 0);
    EXPECT_EQ(p.ViewToDoc({0, 0, 1, 1}).left, 70) << "the view shows from x 100 - 30";
    EXPECT_EQ(c.GetHScroll()->value(), 100);
    EXPECT_EQ(c.GetHScroll()->maximum(), 854 - 600);

    // Wide enough again: centred, and the horizontal position back to 0.
    window->resize(1200, 1400);
    c.resize(1200, 1400);
    // The scroll position of 100 must not survive once everything fits, otherwise the centred
    // sheet would be drawn shifted.
    EXPECT_EQ(p.GetScrollX(), 0);

    // Only the horizontal bar is needed at first, and it leaves too little height.
    window->resize(850, 1248);
    // The width 850 is 4 short of 854, which calls for the horizontal bar. The height 1248 alone
    // would hold the 1243 of the sheet, but not after the bar has taken its share, so the need for
    // a vertical bar has to be tested again after the first decision.
    c.resize(850, 1248);
    EXPECT_TRUE(c.GetHScroll()->isVisible());
    EXPECT_TRUE(c.GetVScroll()->isVisible());
    EXPECT_EQ(p.GetVisibleArea(), (CRect{0, 0, 850 - bar, 1248 - bar}));
    // Each bar stops short of the other's strip, which leaves a free square of bar by bar in the
    // lower right corner.
    EXPECT_EQ(c.GetVScroll()->geometry(), QRect(850 - bar, 0, bar, 1248 - bar));
    EXPECT_EQ(c.GetHScroll()->geometry(), QRect(0, 1248 - bar, 850 - bar, bar));
    EXPECT_EQ(c.GetTab()->height(), 0) << "the tab strip takes no room";
}

TEST_F(PageCtrlTest, ScrollStepsAndTheWheel) {
    CPageCtrl& c = Control(500, 400);
    PageData& p = c.GetPageData();
    CellDataOneSet tall = Block(200);
    c.AddNewSubjects(&tall, nullptr);
    // Adding problems scrolls the new cells into view, so both positions are put back to 0 before
    // the steps are counted.
    c.OnVScroll(SB_TOP, 0);
    c.OnHScroll(SB_TOP, 0);
    const int maxY = p.GetScrollYLimit(), maxX = p.GetScrollXLimit();
    ASSERT_GT(maxY, 1000);
    // The tall block forces the vertical bar, which narrows the visible width and so lengthens the
    // horizontal range by the width of that bar.
    ASSERT_EQ(maxX, 854 - (500 - c.GetScrollBarWidth()));
    struct Case {
        bool vertical;
        int request, thumb, expected;
    };
    // The cases run in order and each starts where the previous one ended, so they cannot be
    // reordered. Vertically a line is 8 and a page 16: 0, 8, 24, 16, 0. Horizontally a line is 32
    // and a page 64: 0, 32, 96, 64, 0. Requests beyond either end are clamped, as 99999 is to maxY
    // and -5 to 0, and the end-of-scroll request leaves the position alone.
    for (const Case& k : std::vector<Case>{{true, SB_LINEDOWN, 0, 8},
                                           {true, SB_PAGEDOWN, 0, 24},
                                           {true, SB_LINEUP, 0, 16},
                                           {true, SB_PAGEUP, 0, 0},
                                           {true, SB_LINEUP, 0, 0},
                                           {true, SB_THUMBTRACK, 500, 500},
                                           {true, SB_THUMBPOSITION, 99999, maxY},
                                           {true, SB_TOP, 0, 0},
                                           {true, SB_BOTTOM, 0, maxY},
                                           {true, SB_ENDSCROLL, 0, maxY},
                                           {false, SB_LINEDOWN, 0, 32},
                                           {false, SB_PAGEDOWN, 0, 96},
                                           {false, SB_LINEUP, 0, 64},
                                           {false, SB_PAGEUP, 0, 0},
                                           {false, SB_BOTTOM, 0, maxX},
                                           {false, SB_THUMBTRACK, -5, 0}}) {
        (k.vertical ? c.OnVScroll(k.request, k.thumb) : c.OnHScroll(k.request, k.thumb));
        EXPECT_EQ(k.vertical ? p.GetScrollY() : p.GetScrollX(), k.expected)
            << k.vertical << " " << k.request;
    }
    // The bars hand their own steps over.
    c.OnVScroll(SB_TOP, 0);
    // Triggering the action on the bar runs the path from the widget to the control, which the
    // direct calls above bypass. The distances must agree with the table: 8 for a line, then 16
    // more for a page.
    c.GetVScroll()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(p.GetScrollY(), 8);
    c.GetVScroll()->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(p.GetScrollY(), 24);
    // The vertical bar counts in units of several pixels where the control counts in pixels, so
    // its value is the scroll position divided by the unit.
    EXPECT_EQ(c.GetVScroll()->value(), 24 / c.GetVScroll()->GetUnit());
    c.GetHScroll()->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(p.GetScrollX(), maxX);

    // The wheel: a notch of 120 moves the sheet by 120 pixels, never past its ends.
    c.OnVScroll(SB_TOP, 0);
    // A negative wheel delta moves down the document. From 120 the delta of 240 back up would end
    // at -120, which is held at 0.
    c.GetView()->OnMouseWheel(-120);
    EXPECT_EQ(p.GetScrollY(), 120);
    c.GetView()->OnMouseWheel(240);
    EXPECT_EQ(p.GetScrollY(), 0);
    // The distance is in the angle delta, with an empty pixel delta. Three notches of 120 arrive
    // as one event and must move the sheet by the whole 360.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(c.GetView(), &wheel);
    EXPECT_EQ(p.GetScrollY(), 360);
}

TEST_F(PageCtrlTest, FullScreenAndExerciseLeaveTheParentAndComeBack) {
    CPageCtrl& c = Control(900, 700);
    // The sibling comes after the control in the layout. If the control were merely appended on
    // its return it would land at index 1, so the check for index 0 further down proves that its
    // old place is restored.
    auto* sibling = new QWidget(window.get());
    window->layout()->addWidget(sibling);
    QWidget* parent = window.get();
    const QRect placed = c.geometry();

    c.SetFullScreen();
    EXPECT_EQ(c.ScreenMode(), iPageControl::kFullScreen);
    EXPECT_EQ(c.parentWidget(), nullptr);
    EXPECT_TRUE(c.isWindow());
    EXPECT_FALSE(parent->isVisible()) << "the parent is hidden";
    EXPECT_TRUE(c.GetFullScreenBar()->isVisible());
    EXPECT_EQ(c.GetFullScreenBar()->pos(), QPoint(2, 1));
    // None of these three calls may have an effect here: full screen is already on, exercise mode
    // cannot be entered from it, and there is no exercise to leave.
    c.SetFullScreen();
    c.DoExercise();
    c.ExitExercise();
    EXPECT_EQ(c.ScreenMode(), iPageControl::kFullScreen) << "modes change only through normal";
    c.ExitFullScreen();
    EXPECT_EQ(c.ScreenMode(), iPageControl::kNormal);
    EXPECT_EQ(c.parentWidget(), parent);
    EXPECT_TRUE(parent->isVisible());
    EXPECT_FALSE(c.GetFullScreenBar()->isVisible());
    EXPECT_EQ(window->layout()->indexOf(&c), 0) << "back in its place in the layout";
    EXPECT_EQ(c.geometry(), placed);

    CellDataOneSet tall = Block(200);
    c.AddNewSubjects(&tall, nullptr);
    // The sheet is scrolled to its end first, so that finding it at 0 in exercise mode proves a
    // reset and not just an untouched start position.
    c.OnVScroll(SB_BOTTOM, 0);
    c.DoExercise();
    EXPECT_EQ(c.ScreenMode(), iPageControl::kExercise);
    EXPECT_EQ(c.GetPageData().GetScrollY(), 0) << "the sheet starts at its top";
    EXPECT_TRUE(c.GetExerciseBar()->isVisible());
    EXPECT_EQ(c.GetExerciseBar()->actions().size(), 6);
    EXPECT_TRUE(c.GetExerciseBar()->actions()[1]->isCheckable());
    EXPECT_EQ(c.GetExerciseBar()->actions()[0]->toolTip().toStdWString(), L"退出做题");
    EXPECT_EQ(c.GetExerciseBar()->y(), 2);
    // Each mode has its own exit, so leaving full screen does nothing while an exercise is
    // running.
    c.ExitFullScreen();
    EXPECT_EQ(c.ScreenMode(), iPageControl::kExercise);
    // Escape on a sheet without an active block, as the view passes it on.
    c.GetPageData().SetActiveBlock(nullptr, false);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier, QString("\x1b"));
    QCoreApplication::sendEvent(c.GetView(), &escape);
    EXPECT_EQ(c.ScreenMode(), iPageControl::kNormal);
    EXPECT_EQ(c.parentWidget(), parent);
}

TEST_F(PageCtrlTest, SeveralControlsKeepTheirOwnPages) {
    CPageCtrl& first = Control(900, 700);
    QWidget otherWindow;
    auto* second = new CPageCtrl(&otherWindow);
    second->CreatePage({0, 0, 600, 500}, &otherWindow);
    // The shell pointer is static and shared by all controls, unlike the pages. It names one
    // control and has to be cleared when that control is destroyed.
    CPageCtrl::SetShellPageCtrl(&first);
    EXPECT_EQ(CPageCtrl::GetShellPageCtrl(), &first);

    CellDataOneSet a = Block(4), b = Block(6);
    first.AddNewSubjects(&a, nullptr);
    second->AddNewSubjects(&b, nullptr);
    second->AddNewSubjects(&b, second->GetActiveOS());
    EXPECT_EQ(first.GetDataOSSize(), 1);
    EXPECT_EQ(second->GetDataOSSize(), 1);
    EXPECT_EQ(first.GetActiveOS()->GetDataSize_OS(), 4);
    EXPECT_EQ(second->GetActiveOS()->GetDataSize_OS(), 12);

    // The refresh message packs each control's own page.
    CellDataOneSet* block = first.GetActiveOS();
    CellDataAllSet& sheet = first.GetPageData().GetAllSet();
    const CRect r = PlaneRect(first, block);
    // The block is pushed down to 300 at the same height, which opens a gap under the sheet head
    // for the refresh message to close.
    ASSERT_TRUE(sheet.GetPlane().Move(block, {r.left, 300, r.right, 300 + r.Height()}));
    bus.Dispatch(MSG_PAGE_REFRESH_RESULT_PAGE, 0, 0);
    EXPECT_EQ(PlaneRect(first, block).top,
              PlaneRect(first, sheet.GetTitleBlock()).bottom + CellDataAllSet::kBlockGap)
        << "packed up under the sheet head";

    // A menu command of one control reaches only its own page.
    second->GetPageData().SetMenuOwner(PageData::kMenuBlock, second->GetActiveOS());
    first.OnMenuCommand(2048 + 2);
    EXPECT_EQ(second->GetActiveOS()->GetDataSize_OS(), 12);
    second->OnMenuCommand(2048 + 2);
    EXPECT_EQ(second->GetActiveOS()->GetDataSize_OS(), 13);

    // Deleted by hand before its parent window goes out of scope; Qt takes a deleted child off its
    // parent's list, so it is not destroyed twice.
    delete second;
    EXPECT_EQ(CPageCtrl::GetShellPageCtrl(), &first) << "another control leaves it alone";
    // Destroying the window destroys the first control with it, so the reference to that control
    // must not be used after this line.
    window.reset();
    EXPECT_EQ(CPageCtrl::GetShellPageCtrl(), nullptr);
}

TEST_F(PageCtrlTest, EditorOpensCommitsOnFocusLossAndDiscardsOnEscape) {
    CPageCtrl& c = Control(900, 700);
    CellDataOneSet generated = Block(6);
    c.AddNewSubjects(&generated, nullptr);
    CellDataOneSet* block = c.GetActiveOS();
    CellEdit* edit = c.GetCellEdit();
    ASSERT_NE(edit, nullptr);

    // A zero character opens the editor with the cell's existing text, fully selected so that
    // typing replaces it. A real character, as in the next case, takes the place of the text at
    // once.
    EXPECT_EQ(c.StartEdit(block->GetCell_OS(2), 0, nullptr), 1);
    EXPECT_TRUE(edit->IsOpen());
    EXPECT_EQ(edit->toPlainText().toStdWString(), L"q3");
    EXPECT_EQ(block->GetActiveCell_OS(), block->GetCell_OS(2));
    // The editor is a child of the view, so its geometry is relative to the view. It is shifted by
    // the view's position to compare both in the control's coordinates.
    EXPECT_TRUE(c.GetView()->geometry().contains(edit->geometry().translated(c.GetView()->pos())));
    EXPECT_TRUE(edit->textCursor().hasSelection()) << "the whole text is selected";
    edit->setPlainText("q3 changed");
    QFocusEvent out(QEvent::FocusOut, Qt::MouseFocusReason);
    // The event is sent directly, so the commit is tested without depending on the window system
    // to move the focus.
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(block->GetCell_OS(2)->GetTimu(0), L"q3 changed");

    EXPECT_EQ(c.StartEdit(block->GetCell_OS(3), 'x', nullptr), 1);
    EXPECT_EQ(edit->toPlainText().toStdWString(), L"x") << "the first character replaces";
    // The result tells whether the editor used up the key itself. False, as for Left inside the
    // text below, leaves the key to normal text editing.
    EXPECT_TRUE(edit->OnEditKey(plat::VK_ESCAPE, false));
    EXPECT_FALSE(edit->IsOpen());
    EXPECT_EQ(block->GetCell_OS(3)->GetTimu(0), L"q4") << "Escape discards";

    // Tab writes back and moves on in cell order; on the last cell it stays.
    c.StartEdit(block->GetCell_OS(4), 0, nullptr);
    edit->setPlainText("five");
    EXPECT_TRUE(edit->OnEditKey(plat::VK_TAB, false));
    EXPECT_EQ(block->GetCell_OS(4)->GetTimu(0), L"five");
    EXPECT_EQ(edit->GetCell(), block->GetCell_OS(5));
    EXPECT_EQ(block->GetActiveCell_OS(), block->GetCell_OS(5));
    // The block has 6 cells, so index 5 is the last. Tab is still consumed there, but the editor
    // stays on the same cell.
    EXPECT_TRUE(edit->OnEditKey(plat::VK_TAB, false));
    EXPECT_EQ(edit->GetCell(), block->GetCell_OS(5));
    EXPECT_TRUE(edit->OnEditKey(plat::VK_TAB, true)) << "Shift+Tab goes back";
    EXPECT_EQ(edit->GetCell(), block->GetCell_OS(4));
    // Left in the middle of the text moves the caret, not the editor.
    edit->setPlainText("abc");
    // Qt hands out a copy of the cursor, so a new position counts only after setTextCursor. At
    // position 1 Left belongs to the text; at position 0 it moves the editor from cell 4 to cell
    // 3.
    QTextCursor cursor = edit->textCursor();
    cursor.setPosition(1);
    edit->setTextCursor(cursor);
    EXPECT_FALSE(edit->OnEditKey(plat::VK_LEFT, false));
    cursor.setPosition(0);
    edit->setTextCursor(cursor);
    EXPECT_TRUE(edit->OnEditKey(plat::VK_LEFT, false));
    EXPECT_EQ(edit->GetCell(), block->GetCell_OS(3));
    EXPECT_TRUE(edit->OnEditKey(plat::VK_HOME, false));
    EXPECT_EQ(edit->GetCell(), block->GetCell_OS(0));

    // Deleting the edited cell closes the editor without writing to the freed cell.
    edit->setPlainText("gone");
    {
        // Answers the confirmation with Yes while this scope lasts, so the deletion goes ahead
        // without a real dialog.
        plat::MessageBoxRecorder boxes(plat::IDYES);
        EXPECT_EQ(block->DeleteCell_OS(block->GetCell_OS(0), 1), 1);
    }
    EXPECT_FALSE(edit->IsOpen());
    // A late focus loss after the close must be harmless. The former second cell has moved up to
    // index 0 and has to keep its own text, not receive the abandoned one.
    QCoreApplication::sendEvent(edit, &out);
    EXPECT_EQ(block->GetCell_OS(0)->GetTimu(0), L"q2");

    // Switching the sheet to answers drops the edit; so does clearing the page.
    c.StartEdit(block->GetCell_OS(1), 0, nullptr);
    c.ShowTimu(0);
    EXPECT_FALSE(edit->IsOpen());
    c.StartEdit(block->GetCell_OS(1), 0, nullptr);
    {
        plat::MessageBoxRecorder boxes(plat::IDYES);
        c.DeleteAllOS();
    }
    EXPECT_FALSE(edit->IsOpen());
}

// The view, the editor and the cell toolbar reach the control only as their host: what the
// host answers must be the control's own parts, and the editor hands the focus back through it.
TEST_F(PageCtrlTest, TheControlIsTheHostOfItsWindows) {
    CPageCtrl& c = Control(900, 700);
    // The calls below go through the interface, as the child windows make them, so they check what
    // those windows actually get.
    iPageHost& host = c;
    EXPECT_EQ(host.ControlWindow(), &c);
    EXPECT_EQ(c.GetView()->parentWidget(), &c);
    EXPECT_EQ(c.GetCellToolbar()->parentWidget(), &c);
    ASSERT_NE(host.GetCellEdit(), nullptr);
    EXPECT_EQ(host.GetCellEdit(), c.GetView()->GetCellEdit());
    EXPECT_EQ(host.GetCellEdit()->parentWidget(), c.GetView());
    EXPECT_EQ(&host.GetPageData(), &c.GetPageData());
    const CRect view = host.GetViewRect();
    EXPECT_EQ(QRect(view.left, view.top, view.Width(), view.Height()), c.GetView()->geometry());
    const int extent = c.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    EXPECT_EQ(host.GetScrollBarWidth(), extent);
    EXPECT_EQ(host.GetScrollBarHeight(), extent);

    CellDataOneSet generated = Block(3);
    c.AddNewSubjects(&generated, nullptr);
    // Qt gives keyboard focus only to widgets of the active window, so without this neither the
    // editor nor the view would report having it.
    QApplication::setActiveWindow(window.get());
    ASSERT_EQ(c.StartEdit(c.GetActiveOS()->GetCell_OS(1), 0, nullptr), 1);
    EXPECT_FALSE(c.ViewHasFocus()) << "the open editor has it";
    EXPECT_TRUE(host.GetCellEdit()->OnEditKey(plat::VK_ESCAPE, false));
    EXPECT_TRUE(c.ViewHasFocus());
}

TEST_F(PageCtrlTest, EditorDoesNotOpenOnLockedCellsOrInExerciseMode) {
    CPageCtrl& c = Control(900, 700);
    CellDataOneSet generated = Block(3);
    c.AddNewSubjects(&generated, nullptr);
    CellDataOneSet* block = c.GetActiveOS();
    // The lock is set on the block's shared data and covers its cells. It is lifted again before
    // exercise mode, so that the second refusal can come only from the mode.
    block->GetDataRes_OS()->SetEditable(0);
    EXPECT_EQ(c.StartEdit(block->GetCell_OS(0), 0, nullptr), 0);
    block->GetDataRes_OS()->SetEditable(1);
    c.DoExercise();
    EXPECT_EQ(c.StartEdit(block->GetCell_OS(0), 0, nullptr), 0);
    c.ExitExercise();
    // The same call succeeds once the exercise is over, which shows that the refusal before it was
    // not left over from the lock.
    EXPECT_EQ(c.StartEdit(block->GetCell_OS(0), 0, nullptr), 1);
    EXPECT_EQ(c.StartEdit(nullptr, 0, nullptr), 0);
}

TEST_F(PageCtrlTest, TheViewTranslatesMouseAndKeys) {
    CPageCtrl& c = Control(900, 700);
    CellDataOneSet generated = Block(8);
    c.AddNewSubjects(&generated, nullptr);
    CellDataOneSet* block = c.GetActiveOS();
    // Mouse events carry positions relative to the widget that receives them, here the view, so
    // the cell is located in view coordinates and mapped to global ones separately.
    const CPoint at = CellInView(block, 5);
    const QPointF point(at.x, at.y);
    QMouseEvent press(QEvent::MouseButtonPress, point, c.GetView()->mapToGlobal(point),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // On release the list of held buttons is already empty, while the button that caused the event
    // is still named; the pair follows what Qt delivers for a real click.
    QMouseEvent release(QEvent::MouseButtonRelease, point, c.GetView()->mapToGlobal(point),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(c.GetView(), &press);
    QCoreApplication::sendEvent(c.GetView(), &release);
    EXPECT_EQ(block->GetActiveCell_OS(), block->GetCell_OS(5));

    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(c.GetView(), &right);
    EXPECT_EQ(block->GetActiveCell_OS(), block->GetCell_OS(6));
    {
        plat::InputStateStub keys;  // the modifiers as the desktop reports them
        // The Shift state comes from the input stub and not just from the event's modifiers, so
        // both are set. The scope ends before Enter is sent, so that Shift is no longer reported
        // as held by then. Qt reports Shift+Tab as its own key, Key_Backtab.
        keys.Press(plat::VK_SHIFT);
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Backtab, Qt::ShiftModifier, QString("\t"));
        QCoreApplication::sendEvent(c.GetView(), &tab);
    }
    EXPECT_EQ(block->GetActiveCell_OS(), block->GetCell_OS(5)) << "Shift+Tab steps back";
    EXPECT_TRUE(c.GetView()->isVisible());
    // Enter opens the editor on the active cell through the template's character handler.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString("\r"));
    QCoreApplication::sendEvent(c.GetView(), &enter);
    EXPECT_TRUE(c.GetCellEdit()->IsOpen());
    EXPECT_EQ(c.GetCellEdit()->GetCell(), block->GetActiveCell_OS());
}

TEST_F(PageCtrlTest, TheSampleStoreIsHandedToTheBlocks) {
    CPageCtrl& c = Control(400, 300);
    db_sample store("SQLITE:/nonexistent/data.db");  // opened only when used
    c.DbSamplePtr(&store);
    EXPECT_EQ(GetSampleStore(), &store);
    c.DbSamplePtr(nullptr);
    EXPECT_EQ(GetSampleStore(), &store) << "null keeps the store set before";
    // The store is a local object behind a global pointer, and passing null through the control
    // does not clear it. It is therefore reset directly, before the object is destroyed.
    SetSampleStore(nullptr);
}

TEST_F(PageCtrlTest, CursorShapesOfTheDragModes) {
    // The drag mode is the index into this table, so the order of the entries matters. Values
    // outside it, such as 99, fall back to the plain arrow.
    const Qt::CursorShape shapes[14] = {
        Qt::ArrowCursor,   Qt::SizeHorCursor,   Qt::SizeHorCursor, Qt::SizeVerCursor,
        Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor, Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
        Qt::SizeHorCursor, Qt::SizeAllCursor};
    for (int mode = 0; mode < 14; ++mode)
        EXPECT_EQ(CPageView::CursorForDragMode(mode), shapes[mode]) << mode;
    EXPECT_EQ(CPageView::CursorForDragMode(99), Qt::ArrowCursor);
}

TEST_F(PageCtrlTest, TabStrip) {
    CPageCtrl& c = Control(900, 700);
    // The tab calls return 0 for success and 1 for refusal. A position may run from 0 up to the
    // current count, so with no tabs yet only 0 is accepted.
    EXPECT_EQ(c.InsertTab(-1, L"x", 1), 1);
    EXPECT_EQ(c.InsertTab(1, L"x", 1), 1) << "past the end";
    EXPECT_EQ(c.InsertTab(0, L"a", 10), 0) << "at the count: appended";
    EXPECT_EQ(c.AddTab(L"b", 20), 0);
    EXPECT_EQ(c.SetCurrentTab(20), 0);
    EXPECT_EQ(c.GetCurrentTab(), 1);
    // The current tab is remembered by position but must keep following its tab. By id the strip
    // goes from 10, 20 to 30, 10, 20, so tab 20 moves from position 1 to 2, and back to 1 once tab
    // 10 is deleted.
    EXPECT_EQ(c.InsertTab(0, L"c", 30), 0);
    EXPECT_EQ(c.GetCurrentTab(), 2) << "the current tab moved up";
    EXPECT_EQ(c.DeleteTab(10), 0);
    EXPECT_EQ(c.GetCurrentTab(), 1) << "a tab before the current one went";
    EXPECT_EQ(c.DeleteTab(20), 0);
    EXPECT_EQ(c.GetCurrentTab(), 0) << "the current tab went: the first becomes current";
    EXPECT_EQ(c.DeleteTab(99), 1);
    EXPECT_EQ(c.SetCurrentTab(99), 1);
    // Only tab 30 is left by now. Colours are set by id, and an unknown id such as 99 is refused
    // just as it is for deleting and selecting.
    EXPECT_EQ(c.SetTabBackColor(30, RGB(1, 2, 3)), 0);
    EXPECT_EQ(c.SetTabTextColor(99, RGB(1, 2, 3)), 1);
    while (c.GetTab()->GetTabCount() < CPageTab::kMaxTabs)
        ASSERT_EQ(c.AddTab(L"t", 5), 0);
    // At the limit both appending and inserting are refused. The strip was filled with tabs that
    // share the id 5, so ids need not be unique.
    EXPECT_EQ(c.AddTab(L"one too many", 6), 1);
    EXPECT_EQ(c.InsertTab(0, L"one too many", 6), 1);
}

}  // namespace

// The page size a dialog lays itself out by: the sheet with its side gaps, and the document
// height, which grows by a page when the blocks run onto a second one.
TEST_F(PageCtrlTest, PageSizeIsTheSheetWithItsGaps) {
    CPageCtrl& c = Control(900, 700);
    PageData& page = c.GetPageData();
    // Taken by value while the sheet is still empty, so it remains a fixed reference after the
    // blocks have made the document longer.
    const CSize empty = c.GetPageSize();
    EXPECT_GT(empty.cx, page.GetPaperWidth());
    // Only the width needs its gaps added here; the document height already contains the ones
    // above and below the paper.
    EXPECT_EQ(empty.cy, page.GetDocHeight());
    CellDataOneSet many = Block(400);
    c.AddNewSubjects(&many, nullptr);
    // Makes sure that the 400 cells really reach a second page, since otherwise the growth checked
    // below would prove nothing about page breaks.
    ASSERT_GT(page.GetPageCount(), 1);
    EXPECT_EQ(c.GetPageSize().cx, empty.cx);
    EXPECT_EQ(c.GetPageSize().cy, page.GetDocHeight());
    EXPECT_GT(c.GetPageSize().cy, empty.cy);
}
