// The cell toolbar of a page control, offscreen: its lists and tables, when it shows and
// where, its enable and check states, the commands on the active cell's resource with the
// block laid out again, the drop-down menus' checks, dragging that locks it, and that it never
// takes the keyboard focus from the page view.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

#include "PageCtrlFixture.h"
#include "page/output/PageStrings.h"
#include "page/widgets/CellEdit.h"
#include "page/widgets/CellToolbar.h"
#include "page/widgets/PageCtrl.h"
#include "page/widgets/PageView.h"
#include "platform/crindle/AutoWidthComboBox.h"
#include "platform/runtime/PopupMenu.h"
#include "platform/ui/QtIconTheme.h"

namespace {

// Tests call Bar first, since it builds the control and sets block, on which the other helpers
// rely. The toolbar does not watch the page by itself here: after changing the active cell, the
// block or a resource directly, a test calls UpdateCellToolbar before it looks at the bar.
class CellToolbarTest : public PageCtrlFixture {
protected:
    // A control alone in a shown window with a block of cells, the block focused with its
    // first cell active.
    CellToolbar& Bar(int cells = 6) {
        ShowControl(900, 700);
        CellDataOneSet generated = Block(cells);
        ctrl->AddNewSubjects(&generated, nullptr);
        // The block is fetched from the control rather than taken from generated, which is a local
        // that ends with this function.
        block = ctrl->GetActiveOS();
        block->GotoCell_OS(block->GetCell_OS(0), 1);
        ctrl->UpdateCellToolbar();
        return *ctrl->GetCellToolbar();
    }
    QAction* Action(int id) { return ctrl->GetCellToolbar()->GetAction(id); }
    CRect BlockRect() {
        CRect rect;
        EXPECT_TRUE(ctrl->GetPageData().GetAllSet().GetBlockRect(block, rect));
        return rect;
    }
    // The user clicks a check button.
    void Toggle(int id) { Action(id)->trigger(); }

    CellDataOneSet* block = nullptr;
};

TEST_F(CellToolbarTest, ListsTablesAndTooltips) {
    CellToolbar& bar = Bar();
    // An entry's index equals its font size, with 0 for automatic, so sizes 0 to 12 make 13
    // entries and other tests can compare currentIndex with the size.
    AutoWidthComboBox* sizes = bar.GetFontSizeBox();
    ASSERT_EQ(sizes->count(), 13);
    EXPECT_EQ(sizes->itemText(0).toStdWString(), L"字号 0 自动");
    EXPECT_EQ(sizes->itemText(1).toStdWString(), L"字号 1");
    EXPECT_EQ(sizes->itemText(12).toStdWString(), L"字号 12");
    EXPECT_GT(bar.GetFontNameBox()->count(), 0) << "the desktop's font families";

    // The alignment menu: horizontal 1 left, 4 centre, 2 right; vertical 8, 32, 16.
    const int values[] = {9, 33, 17, 12, 36, 20, 10, 34, 18};
    // The vertical part changes fastest. Index 4 is command 34829 with 4 | 32 = 36, centred both
    // ways, and index 6 is 34831 with 2 | 8 = 10, right and top. Both directions of the mapping
    // are checked.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(CellToolbar::AlignmentOfCommand(34825 + i), values[i]);
        EXPECT_EQ(CellToolbar::CommandOfAlignment(values[i]), 34825 + i);
    }
    // The nine commands end at 34833, so this is the first number past them.
    EXPECT_EQ(CellToolbar::AlignmentOfCommand(34834), -1);
    // 0x3F has all six alignment bits set and equals none of the nine values.
    EXPECT_EQ(CellToolbar::CommandOfAlignment(0x3F), 34825) << "none: the first item";

    struct Tip {
        int id;
        const wchar_t* text;
    } tips[] = {{34776, L"字体"},     {34777, L"字体大小"}, {34778, L"粗体"},
                {34781, L"显示序号"}, {34843, L"文字对齐"}, {34846, L"问题答案切换"},
                {34847, L"锁定"}};
    // The text is checked both in the lookup function and on the action, so the two cannot drift
    // apart.
    for (const Tip& tip : tips) {
        EXPECT_EQ(PageToolTipText(tip.id), tip.text);
        EXPECT_EQ(Action(tip.id)->toolTip().toStdWString(), tip.text);
    }
}

// Every button shows a picture of the icon theme; the drop-down buttons keep their text and
// arrow beside it.
TEST_F(CellToolbarTest, EveryButtonHasAPicture) {
    // The theme goes in before the bar is built, so that its pictures are available when the
    // buttons are made.
    plat::InstallIconTheme();
    CellToolbar& bar = Bar();
    const int buttons[] = {CellToolbar::kBold,        CellToolbar::kItalic,
                           CellToolbar::kUnderline,   CellToolbar::kShowIndex,
                           CellToolbar::kSpacing,     CellToolbar::kColumns,
                           CellToolbar::kAlignment,   CellToolbar::kShuffle,
                           CellToolbar::kShowAnswers, CellToolbar::kLock};
    for (int id : buttons) {
        ASSERT_NE(Action(id), nullptr) << id;
        EXPECT_FALSE(Action(id)->icon().isNull()) << id << ": breeze-icon-theme (scripts/setup.sh)";
    }
    int pictured = 0;
    for (QToolButton* button : bar.findChildren<QToolButton*>()) {
        // Buttons without an action or with id 0 are not commands of the bar; Qt's own extension
        // button is one of those passed over.
        if (!button->defaultAction() || button->defaultAction()->data().toInt() == 0)
            continue;
        const int id = button->defaultAction()->data().toInt();
        const bool dropDown = id == CellToolbar::kSpacing || id == CellToolbar::kColumns ||
                              id == CellToolbar::kAlignment;
        EXPECT_EQ(button->toolButtonStyle(),
                  dropDown ? Qt::ToolButtonTextBesideIcon : Qt::ToolButtonIconOnly)
            << id;
        ++pictured;
    }
    // The count catches a command whose action exists but has no tool button, which the loop
    // itself would not notice.
    EXPECT_EQ(pictured, static_cast<int>(std::size(buttons)));
}

TEST_F(CellToolbarTest, ShowsOnlyForAnActiveCellOutsideTheEditorAndExercise) {
    CellToolbar& bar = Bar();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_EQ(bar.GetBarRect().left, 12) << "locked at its start place";
    EXPECT_EQ(bar.GetBarRect().top, 12);

    // Editing starts on a different cell than the active one; an open editor hides the bar all the
    // same.
    ctrl->StartEdit(block->GetCell_OS(1), 0, nullptr);
    ctrl->UpdateCellToolbar();
    EXPECT_FALSE(bar.isVisible()) << "the editor has the cell";
    ctrl->EndCellEdit();
    ctrl->UpdateCellToolbar();
    EXPECT_TRUE(bar.isVisible());

    ctrl->GetPageData().SetActiveBlock(nullptr, false);
    ctrl->UpdateCellToolbar();
    EXPECT_FALSE(bar.isVisible()) << "no focused block";
    // Going to a cell also makes its block the active one again, which is enough to bring the bar
    // back.
    block->GotoCell_OS(block->GetCell_OS(0), 1);
    ctrl->UpdateCellToolbar();
    EXPECT_TRUE(bar.isVisible());

    ctrl->DoExercise();
    ctrl->UpdateCellToolbar();
    EXPECT_FALSE(bar.isVisible());
    ctrl->ExitExercise();
    ctrl->UpdateCellToolbar();
    EXPECT_TRUE(bar.isVisible());
}

// In a control narrower than the bar, the bar ends at the control's edge and its rows show
// their extension buttons; widened again, it takes its whole width back.
TEST_F(CellToolbarTest, ANarrowControlKeepsTheBarInsideWithExtensionButtons) {
    CellToolbar& bar = Bar();
    // The full width is noted before the resize, both to derive a window that is too narrow and to
    // compare with at the end.
    const int natural = bar.width();
    // Counts the visible buttons that Qt adds to a toolbar whose actions do not fit, recognised by
    // the object name Qt gives them.
    auto extensions = [&] {
        int shown = 0;
        for (QToolButton* button : bar.findChildren<QToolButton*>()) {
            if (button->objectName() == QStringLiteral("qt_toolbar_ext_button") &&
                button->isVisible())
                ++shown;
        }
        return shown;
    };
    EXPECT_EQ(extensions(), 0);
    window->resize(natural / 2, 700);
    // Resizing reaches the control and its layout through events, so these must run before any
    // width is read.
    QCoreApplication::processEvents();
    // If the control did not follow its window, the bounds checked next would prove nothing.
    ASSERT_EQ(ctrl->width(), natural / 2);
    EXPECT_TRUE(bar.isVisible());
    EXPECT_LE(bar.x() + bar.width(), ctrl->width());
    EXPECT_GT(extensions(), 0);
    window->resize(900, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar.width(), natural);
    EXPECT_EQ(extensions(), 0);
}

TEST_F(CellToolbarTest, UnlockedItFollowsTheCellAndDraggingLocksItAgain) {
    CellToolbar& bar = Bar(12);
    // The bar starts locked, so the first toggle unlocks it, and it moves to the cell at once
    // without a separate update.
    Toggle(CellToolbar::kLock);
    EXPECT_FALSE(bar.IsLocked());
    // Works out the bar's corner independently: the block's document rectangle is mapped to the
    // view, the cell's offset in the block and the view's place in the control are added, and the
    // bar is set 10 pixels above the cell's top.
    const auto expected = [this, &bar](int index) {
        CRect doc, cell;
        EXPECT_TRUE(ctrl->GetPageData().GetBlockDocRect(block, doc));
        EXPECT_TRUE(block->GetCellDrawRectFromPtr_OS(block->GetCell_OS(index), cell));
        const CRect view = ctrl->GetPageData().DocToView(doc);
        return CPoint{ctrl->GetViewRect().left + view.left + cell.left,
                      ctrl->GetViewRect().top + view.top + cell.top - (bar.height() + 10)};
    };
    EXPECT_EQ((CPoint{bar.GetBarRect().left, bar.GetBarRect().top}), expected(0));
    block->GotoCell_OS(block->GetCell_OS(9), 1);
    ctrl->UpdateCellToolbar();
    EXPECT_EQ((CPoint{bar.GetBarRect().left, bar.GetBarRect().top}), expected(9));

    // A drag by the bar's empty part (real mouse events) moves it and locks it.
    const CRect before = bar.GetBarRect();
    // Two pixels in from the bottom right corner there is no button, so the press reaches the bar
    // itself.
    const QPoint grip(bar.width() - 2, bar.height() - 2);
    // Global positions are sent along because local ones lose their meaning once the bar moves
    // under the pointer.
    const QPointF global = bar.mapToGlobal(QPointF(grip));
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(grip), global, Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &press);
    EXPECT_TRUE(bar.IsDragging());
    // For a move Qt reports no changed button but lists the left one as held; the release below is
    // the reverse.
    QMouseEvent move(QEvent::MouseMove, QPointF(grip) + QPointF(30, 40), global + QPointF(30, 40),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(grip) + QPointF(30, 40),
                        global + QPointF(30, 40), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&bar, &release);
    EXPECT_FALSE(bar.IsDragging());
    EXPECT_TRUE(bar.IsLocked());
    EXPECT_TRUE(Action(CellToolbar::kLock)->isChecked());
    // The shift equals the pointer's travel of (30, 40), so the bar keeps its distance to the
    // point where it was gripped.
    EXPECT_EQ(bar.GetBarRect().left, before.left + 30);
    EXPECT_EQ(bar.GetBarRect().top, before.top + 40);
    block->GotoCell_OS(block->GetCell_OS(2), 1);
    ctrl->UpdateCellToolbar();
    EXPECT_EQ(bar.GetBarRect().left, before.left + 30) << "stays where it was put";

    // A move without the button held does not drag.
    bar.OnLButtonDown({0, 0});
    bar.OnMouseMove({100, 100}, false);
    bar.OnLButtonUp({100, 100});
    EXPECT_EQ(bar.GetBarRect().left, before.left + 30);
    // Unlocking alone places the bar at cell 2, which became active while the bar was locked.
    Toggle(CellToolbar::kLock);
    EXPECT_EQ((CPoint{bar.GetBarRect().left, bar.GetBarRect().top}), expected(2))
        << "unlocked: it follows the cell again";
}

TEST_F(CellToolbarTest, EnableRulesAndButtonStates) {
    Bar();
    EXPECT_TRUE(Action(CellToolbar::kShuffle)->isEnabled());
    EXPECT_TRUE(Action(CellToolbar::kShowIndex)->isEnabled());
    EXPECT_TRUE(Action(CellToolbar::kColumns)->isEnabled());

    // The block's title cell: no columns.
    block->GotoCell_OS(block->GetTitleData_OS(), 1);
    ctrl->UpdateCellToolbar();
    EXPECT_FALSE(Action(CellToolbar::kColumns)->isEnabled());
    EXPECT_TRUE(Action(CellToolbar::kShuffle)->isEnabled());

    // The title block: no shuffle and no indices.
    CellDataOneSet* title = ctrl->GetPageData().GetAllSet().GetTitleBlock();
    ctrl->AddHeadOS();
    title->GotoCell_OS(title->GetTitleData_OS(), 1);
    // The bar judges the active block, so the checks below hold only if going to the cell made the
    // title block active.
    ASSERT_EQ(ctrl->GetActiveOS(), title);
    ctrl->UpdateCellToolbar();
    EXPECT_FALSE(Action(CellToolbar::kShuffle)->isEnabled());
    EXPECT_FALSE(Action(CellToolbar::kShowIndex)->isEnabled());

    // The buttons show the resource and the block.
    block->GotoCell_OS(block->GetCell_OS(0), 1);
    CellResource* res = block->GetDataRes_OS();
    // The values are set on the resource directly, past the toolbar, so the buttons can only learn
    // them from the update. Italic stays off to show that the style bits are kept apart.
    res->SetBold(1);
    res->SetUnderline(1);
    res->SetFontSize(7);
    block->ShowIdx_OS(1);
    // The button is the inverse of this flag: with 0 the answers are shown and it appears pressed.
    block->ShowTimu_OS(0);
    ctrl->UpdateCellToolbar();
    EXPECT_TRUE(Action(CellToolbar::kBold)->isChecked());
    EXPECT_FALSE(Action(CellToolbar::kItalic)->isChecked());
    EXPECT_TRUE(Action(CellToolbar::kUnderline)->isChecked());
    EXPECT_TRUE(Action(CellToolbar::kShowIndex)->isChecked());
    EXPECT_TRUE(Action(CellToolbar::kShowAnswers)->isChecked()) << "the block shows answers";
    EXPECT_TRUE(Action(CellToolbar::kLock)->isChecked());
    EXPECT_EQ(ctrl->GetCellToolbar()->GetFontSizeBox()->currentIndex(), 7);
}

TEST_F(CellToolbarTest, CommandsChangeTheResourceAndLayTheBlockOutAgain) {
    CellToolbar& bar = Bar(12);
    CellResource* res = block->GetDataRes_OS();
    // The height is taken first because twelve cells in one column must make the block taller than
    // the automatic layout did.
    const int height = BlockRect().Height();

    // A command is a base number plus the value: 34812 + n sets n columns and 34799 + n sets row
    // spacing n.
    bar.OnMenuCommand(34812 + 1);  // one column
    EXPECT_EQ(res->GetColsPerLine(), 1);
    EXPECT_EQ(block->GetColsInEffect_OS(), 1);
    EXPECT_GT(BlockRect().Height(), height) << "laid out again at once";
    bar.OnMenuCommand(34799 + 4);
    EXPECT_EQ(res->GetRowSpacing(), 4);
    // 34829 is 34825 + 4, centred both ways, which is stored as 4 | 32 = 36.
    bar.OnMenuCommand(34829);
    EXPECT_EQ(res->GetTextAlignment(), 36);
    bar.OnMenuCommand(34834);  // outside every range
    EXPECT_EQ(res->GetTextAlignment(), 36);
    bar.OnFontSize(9);
    EXPECT_EQ(res->GetFontSize(), 9);
    // Sizes end at 12, so 13 is refused and the earlier 9 stays.
    bar.OnFontSize(13);
    EXPECT_EQ(res->GetFontSize(), 9) << "no such size";
    bar.OnFontName(L"Liberation Serif");
    EXPECT_EQ(res->GetFontName(), L"Liberation Serif");

    Toggle(CellToolbar::kItalic);
    EXPECT_EQ(res->GetItalic(), 1);
    Toggle(CellToolbar::kShowAnswers);
    EXPECT_EQ(block->GetShowTimu_OS(), 0);
    EXPECT_EQ(block->GetTitleRes_OS()->GetShowTimu(), 0) << "the title shows its answer too";
    Toggle(CellToolbar::kShowIndex);
    EXPECT_EQ(block->GetShowIdx_OS(), 1);

    // The title cell's commands go to the title resource.
    block->GotoCell_OS(block->GetTitleData_OS(), 1);
    // 34831 is 34825 + 6, right and top, stored as 2 | 8 = 10. The cells' own resource must keep
    // its 36.
    bar.OnMenuCommand(34831);
    EXPECT_EQ(block->GetTitleRes_OS()->GetTextAlignment(), 10);
    EXPECT_EQ(res->GetTextAlignment(), 36);

    // Without an active cell nothing changes.
    ctrl->GetPageData().SetActiveBlock(nullptr, false);
    // This command would set the row spacing to 0, so the 4 still found below shows that it was
    // dropped.
    bar.OnMenuCommand(34799);
    bar.OnShuffle();
    EXPECT_EQ(res->GetRowSpacing(), 4);
}

TEST_F(CellToolbarTest, DropDownMenusCheckTheCurrentValueAndRunTheChoice) {
    CellToolbar& bar = Bar();
    CellResource* res = block->GetDataRes_OS();
    res->SetRowSpacing(3);
    res->SetColsPerLine(0);
    res->SetTextAlignment(0x3F);  // none of the nine
    // Returns the ids of the checked items, so one comparison shows both that the right item is
    // checked and that no second one is.
    const auto checked = [](const plat::MenuItems& items) {
        std::vector<int> ids;
        for (const plat::MenuItem& item : items) {
            if (item.checked)
                ids.push_back(item.id);
        }
        return ids;
    };
    // The recorder answers in place of the user and keeps the items of each menu. 34827 is 34825 +
    // 2, which stands for 1 | 16 = 17.
    plat::MenuRecorder menus(34827);  // the user picks "左 下"
    bar.OnDropDown(CellToolbar::kAlignment);
    ASSERT_EQ(menus.menus.size(), 1u);
    ASSERT_EQ(menus.menus[0].size(), 9u);
    EXPECT_EQ(menus.menus[0][0].text, L"左 上");
    // The checks were recorded before the choice took effect, so they show the old value; the
    // choice itself appears as checked when the menu opens a second time.
    EXPECT_EQ(checked(menus.menus[0]), std::vector<int>{34825}) << "none: the first";
    EXPECT_EQ(res->GetTextAlignment(), 17);
    bar.OnDropDown(CellToolbar::kAlignment);
    EXPECT_EQ(checked(menus.menus[1]), std::vector<int>{34827});

    // An answer of 0 means that nothing was picked, so the spacing has to remain 3.
    menus.SetAnswer(0);  // dismissed
    bar.OnDropDown(CellToolbar::kSpacing);
    ASSERT_EQ(menus.menus[2].size(), 13u);
    EXPECT_EQ(menus.menus[2][0].text, L"行间距 0(自动)");
    EXPECT_EQ(menus.menus[2][12].text, L"行间距 12");
    EXPECT_EQ(checked(menus.menus[2]), std::vector<int>{34799 + 3});
    EXPECT_EQ(res->GetRowSpacing(), 3);
    bar.OnDropDown(CellToolbar::kColumns);
    ASSERT_EQ(menus.menus[3].size(), 10u);
    EXPECT_EQ(menus.menus[3][0].text, L"0(自动)");
    EXPECT_EQ(menus.menus[3][9].text, L"9 列");
    // 34812 + 0 is the automatic entry, matching the column count of 0 set above.
    EXPECT_EQ(checked(menus.menus[3]), std::vector<int>{34812});
    bar.OnDropDown(CellToolbar::kBold);
    EXPECT_EQ(menus.menus.size(), 4u) << "not a drop-down button";
    // The button itself opens its menu.
    Action(CellToolbar::kSpacing)->trigger();
    EXPECT_EQ(menus.menus.size(), 5u);
}

TEST_F(CellToolbarTest, ShowingTheBarNeverTakesTheFocusFromTheView) {
    CellToolbar& bar = Bar();
    // Qt gives keyboard focus only within the active window, so the window is activated before the
    // view asks for focus.
    QApplication::setActiveWindow(window.get());
    ctrl->GetView()->setFocus(Qt::OtherFocusReason);
    ASSERT_TRUE(ctrl->ViewHasFocus());
    // Counts the moments when the view loses focus, since a bar that took it and gave it back
    // would pass a check of the final state. Returning false lets the view handle the event as
    // usual.
    struct FocusCounter : QObject {
        int lost = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            lost += event->type() == QEvent::FocusOut;
            return false;
        }
    } counter;
    ctrl->GetView()->installEventFilter(&counter);
    for (int i = 0; i < 3; ++i) {
        block->GotoCell_OS(block->GetCell_OS(i), 1);
        ctrl->UpdateCellToolbar();
        // Two toggles for each pair of rounds would cancel out, but the focus matters here and not
        // the resulting style.
        Toggle(CellToolbar::kBold);  // a command relays out and updates the bar again
        bar.OnDropDown(CellToolbar::kColumns);
    }
    QCoreApplication::processEvents();
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(ctrl->ViewHasFocus());
    EXPECT_EQ(counter.lost, 0);
    EXPECT_EQ(bar.focusPolicy(), Qt::NoFocus);
    for (QWidget* child : bar.findChildren<QWidget*>()) {
        // Tool buttons and combo boxes are the children that could take focus on a click or by
        // Tab, so their policy is checked one by one.
        if (child->isVisible() &&
            (qobject_cast<QToolButton*>(child) || qobject_cast<QComboBox*>(child))) {
            EXPECT_EQ(child->focusPolicy(), Qt::NoFocus) << child->metaObject()->className();
        }
    }
    // The counter ends with this test body, before the view that the fixture owns, so it is
    // detached here.
    ctrl->GetView()->removeEventFilter(&counter);
}

}  // namespace
