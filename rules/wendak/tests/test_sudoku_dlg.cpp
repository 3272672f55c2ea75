// The sudoku panel: rule texts in and out (a refused text keeps the board), the board's cells
// driven through the panel, the arrow keys, the input-assist area, the timers' checks, the
// options dialog, and the entry points.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QPushButton>
#include <QWidget>
#include <algorithm>
#include <memory>
#include <string>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/crindle/SudokuButton.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rules/wendak/panel/SudokuDlg.h"
#include "rules/wendak/tests/SudokuTestBus.h"

// Drives a SudokuDlg through its public handlers, through Qt events sent straight to its buttons
// and through timer calls made by hand, then reads back the board, the button texts and colours
// and the timer states. The fixture hands a test bus to SetTivolkPtr around each test, and the bus
// supplies the service state that the solve check depends on. Rule texts come from one builder, so
// a test can spoil a single part. No test waits for an event loop: a handler is called and its
// effect is checked right after.
RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent);
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule);

namespace {

// Writes the header under RH and the settings under CORE, with the grid as an attribute of child
// 99. The defaulted arguments give a text the panel accepts; overriding one of them, or passing a
// board that is not 81 digits, makes a text that is wrong in just that place.
std::string RuleText(const std::wstring& board, const std::string& coreType = "2035",
                     long ruleId = RULE_SUDOKU) {
    serialize_utf8 rule("RULE");
    RHData head;
    head.RULE_ID = ruleId;
    head.wanted = 7;
    head.Generate(rule.add_child("RH"));
    serialize_utf8* core = rule.add_child("CORE");
    core->set_attr("CORE", coreType.c_str());
    core->add_child("99")->set_attr_w("M_NUM9X9", board);
    core->set_attr("M_GENERATEDTYPE", "1");
    return rule.generate();
}

// Members are built in declaration order and before SetUp, so dlg_ is constructed before the bus
// is registered. dlg_ stands after parent_ so that it is destroyed first: a Qt parent deletes the
// children it still has, which must not happen to a member object.
class Panel : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&bus_); }
    void TearDown() override { SetTivolkPtr(nullptr); }
    SudokuTestBus bus_;
    QWidget parent_;
    SudokuDlg dlg_{L"libWendak.so", &parent_};
};

TEST_F(Panel, LoadsAndSavesTheBoardAndKeepsItOnARefusedText) {
    std::wstring board(81, L'0');
    board[0] = L'5';
    board[1] = L'5';  // a conflict loads, red
    ASSERT_TRUE(dlg_.LoadStr(RuleText(board)));
    EXPECT_EQ(dlg_.Board().m_Ori.ToString(), board);
    EXPECT_EQ(dlg_.Cell(0)->text(), "5");
    EXPECT_EQ(dlg_.Cell(1)->BkColor(), SudokuBoardData::kConflict);
    EXPECT_EQ(dlg_.GetRHDataPtr()->wanted.load(), 7);

    std::wstring other(81, L'0');
    other[80] = L'9';
    // The texts fail on the core type, the rule id, a grid of 80 digits and text that is no rule
    // at all. The grids among them end in a 9, so a load that failed only after copying the grid
    // would show in the board.
    for (const std::string& bad : {RuleText(other, "1042"), RuleText(other, "2035", 1),
                                   RuleText(other.substr(1)), std::string("junk")}) {
        EXPECT_FALSE(dlg_.LoadStr(bad));
        EXPECT_EQ(dlg_.Board().m_Ori.ToString(), board);
        EXPECT_EQ(dlg_.GetRHDataPtr()->wanted.load(), 7);
    }

    // What the panel writes loads back as the same board.
    const std::string saved = dlg_.GenerateStr();
    ASSERT_FALSE(saved.empty());
    QWidget parent2;
    SudokuDlg again(L"libWendak.so", &parent2);
    ASSERT_TRUE(again.LoadStr(saved));
    EXPECT_EQ(again.Board().m_Ori.ToString(), board);
    EXPECT_EQ(again.GetRHDataPtr()->RULE_ID, RULE_SUDOKU);
}

TEST_F(Panel, CellsStepUndoAndClearThroughThePanel) {
    dlg_.OnCellInput(0, 5);
    EXPECT_EQ(dlg_.Cell(0)->text(), "5");
    EXPECT_EQ(dlg_.Cell(0)->FontColor(), SudokuBoardData::kWritten);
    dlg_.OnBtnStep();  // an empty-ish board: candidate lists shown
    // Each digit has a slot of two characters, the digit or a blank and then a space. Cell 1
    // shares its row with the 5 in cell 0, so the slot of 5 is blank and three spaces stand
    // between 4 and 6.
    EXPECT_EQ(dlg_.Cell(1)->text(), "1 2 3 4   6 7 8 9 ");
    // One undo takes back the typed 5 although a step came after it, and the cell shows no
    // candidate list afterwards.
    dlg_.OnBtnUndo();
    EXPECT_EQ(dlg_.Cell(0)->text(), "");
    dlg_.OnCellInput(3, 2);
    dlg_.OnBtnClear();
    EXPECT_EQ(dlg_.Board().m_Ori.ToString(), std::wstring(81, L'0'));
    EXPECT_EQ(dlg_.Cell(3)->text(), "");
}

TEST_F(Panel, ArrowKeysWrapRoundTheBoard) {
    // The event goes straight to the cell's button, so the window need not be shown or hold the
    // real focus. MoveFocus sets the start and m_nFocused tells where the key led.
    auto press = [&](int idx, int key) {
        dlg_.MoveFocus(idx);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg_.Cell(idx), &event);
        return dlg_.Board().m_nFocused;
    };
    // Cells count row by row, index = row * 9 + column. Up from 3 (row 0, column 3) wraps within
    // the column to 8 * 9 + 3 = 75. Left and right follow the index instead: right from 80 goes to
    // 0, not back to 72.
    EXPECT_EQ(press(3, Qt::Key_Up), 75);
    EXPECT_EQ(press(80, Qt::Key_Right), 0);
    EXPECT_EQ(press(0, Qt::Key_Left), 80);
    EXPECT_EQ(press(0, Qt::Key_Up), 72);
    EXPECT_EQ(press(40, Qt::Key_Down), 49);
    // A digit key types into the cell.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier);
    // The last arrow press left m_nFocused at 49, yet the digit lands in 40: it goes into the cell
    // that receives the key.
    QCoreApplication::sendEvent(dlg_.Cell(40), &seven);
    EXPECT_EQ(dlg_.Board().m_Ori.GetData(40), 7);
}

// The assist buttons shown, by digit index 0..8.
std::vector<int> Shown(const InputAssist& assist) {
    // isHidden() is asked rather than isVisible() because the parent is not shown in the reveal
    // test, and a child of an unshown parent is never visible.
    std::vector<int> shown;
    for (int k = 0; k < 9; ++k)
        if (!assist.Button(k)->isHidden())
            shown.push_back(k);
    return shown;
}

TEST(InputAssistReveal, SpiralsInWithAFocusLingersAndGoesInReverse) {
    QWidget parent;
    InputAssist assist(&parent, 0, 0, 20);
    EXPECT_TRUE(Shown(assist).empty());
    // The argument is the focused cell, 0..80, and 81 stands for none. Hidden without a focus is a
    // state of rest; hidden with a focus still has a reveal to do.
    EXPECT_TRUE(assist.Resting(81));
    EXPECT_FALSE(assist.Resting(5));
    assist.Tick(81);  // no focus: nothing
    EXPECT_EQ(assist.Counter(), -1);
    assist.Tick(5);  // a focus starts the count
    EXPECT_TRUE(Shown(assist).empty());
    std::vector<int> expected;
    for (int step = 0; step < 9; ++step) {
        EXPECT_FALSE(assist.Resting(5)) << step;
        assist.Tick(5);
        expected.push_back(InputAssist::kRevealOrder[step]);
        // expected grows in reveal order while Shown() returns ascending indexes, so a sorted copy
        // is compared.
        std::vector<int> sorted = expected;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(Shown(assist), sorted) << step;
    }
    EXPECT_TRUE(assist.Resting(5));
    assist.Tick(5);  // all shown: nothing changes while focused
    EXPECT_EQ(Shown(assist).size(), 9u);
    // After the focus is gone, 21 ticks leave all nine digits up; the next tick, the first of the
    // loop below, hides the digit revealed last.
    for (int tick = 0; tick < 21; ++tick) {
        EXPECT_FALSE(assist.Resting(81)) << tick;
        assist.Tick(81);
    }
    EXPECT_EQ(Shown(assist).size(), 9u);
    for (int step = 8; step >= 0; --step) {
        assist.Tick(81);
        EXPECT_TRUE(assist.Button(InputAssist::kRevealOrder[step])->isHidden()) << step;
        EXPECT_EQ(Shown(assist).size(), static_cast<size_t>(step));
    }
    EXPECT_EQ(assist.Counter(), -1);
    EXPECT_TRUE(assist.Resting(81));
    assist.Tick(81);
    EXPECT_TRUE(Shown(assist).empty());
}

TEST_F(Panel, TimersTickOnlyWhileThereIsSomethingToDo) {
    // The controls carry their id in decimal as object name, which is what findChild looks for.
    auto control = [&](int id) { return dlg_.findChild<QPushButton*>(QString::number(id)); };
    EXPECT_FALSE(dlg_.TimerRunning(SudokuDlg::kAssistTimer));
    EXPECT_FALSE(dlg_.TimerRunning(SudokuDlg::kStateTimer));

    // Shown: the solve query runs at once and then every period; hidden: it stops.
    bus_.serviceState = SudokuDlg::kSolveRefused;
    // The refused state is set before this call because showing the panel runs the query at once;
    // the solve button is already disabled when show() returns.
    parent_.show();
    EXPECT_TRUE(dlg_.TimerRunning(SudokuDlg::kStateTimer));
    EXPECT_FALSE(control(SudokuDlg::IDC_SOLVE)->isEnabled());
    parent_.hide();
    EXPECT_FALSE(dlg_.TimerRunning(SudokuDlg::kStateTimer));

    // A board cell's focus change sets the assist area moving; it stops once it rests (no cell
    // holds the focus here, so the first tick finds it resting).
    QFocusEvent focusIn(QEvent::FocusIn);
    QCoreApplication::sendEvent(dlg_.Cell(5), &focusIn);
    EXPECT_TRUE(dlg_.TimerRunning(SudokuDlg::kAssistTimer));
    dlg_.OnTimer(SudokuDlg::kAssistTimer);
    EXPECT_FALSE(dlg_.TimerRunning(SudokuDlg::kAssistTimer));
    EXPECT_FALSE(dlg_.TimerRunning(SudokuDlg::kStateTimer));
}

TEST_F(Panel, AssistShowsUsedDigitsAndWritesIntoTheFocusedCell) {
    dlg_.OnCellInput(1, 3);   // same row as 0
    dlg_.OnCellInput(9, 7);   // same column
    dlg_.OnCellInput(10, 9);  // same box
    dlg_.OnCellInput(80, 1);  // no peer of 0
    dlg_.OnCellActivated(dlg_.Cell(0));
    EXPECT_EQ(dlg_.Board().m_nFocused, 0);
    for (int k = 0; k < 9; ++k) {
        // Button k stands for digit k + 1. The 1 in cell 80 shares no row, column or box with cell
        // 0, so it must stay free.
        const bool used = k + 1 == 3 || k + 1 == 7 || k + 1 == 9;
        EXPECT_EQ(dlg_.Assist().Button(k)->BkColor(),
                  used ? InputAssist::kUsed : InputAssist::kFree)
            << k;
        EXPECT_EQ(dlg_.Assist().Button(k)->text(), QString::number(k + 1));
    }
    // Activating an assist button writes into the cell focused before, here cell 0, so the earlier
    // activation of that cell is needed.
    dlg_.OnCellActivated(dlg_.Assist().Button(4));  // digit 5 into cell 0
    EXPECT_EQ(dlg_.Board().m_Ori.GetData(0), 5);
    EXPECT_EQ(dlg_.Cell(0)->text(), "5");
    dlg_.OnCellActivated(nullptr);  // not a board cell: all free
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(dlg_.Assist().Button(k)->BkColor(), InputAssist::kFree);
}

TEST_F(Panel, TimerChecksWhetherSolvingIsAllowedAndOptionsChangeNothing) {
    auto control = [&](int id) { return dlg_.findChild<QPushButton*>(QString::number(id)); };
    bus_.serviceState = SudokuDlg::kSolveRefused;
    dlg_.OnTimer(SudokuDlg::kStateTimer);
    EXPECT_FALSE(control(SudokuDlg::IDC_STEP)->isEnabled());
    EXPECT_FALSE(control(SudokuDlg::IDC_SOLVE)->isEnabled());
    EXPECT_FALSE(control(SudokuDlg::IDC_UNDO)->isEnabled());
    bus_.serviceState = 0;
    // The first check ran with nothing typed; this input gives the panel something to undo before
    // the second.
    dlg_.OnCellInput(4, 6);
    dlg_.OnTimer(SudokuDlg::kStateTimer);
    EXPECT_TRUE(control(SudokuDlg::IDC_STEP)->isEnabled());
    EXPECT_TRUE(control(SudokuDlg::IDC_SOLVE)->isEnabled());
    EXPECT_TRUE(control(SudokuDlg::IDC_UNDO)->isEnabled());
    dlg_.OnTimer(SudokuDlg::kAssistTimer);  // no board cell focused: the assist stays hidden
    EXPECT_EQ(dlg_.Assist().Counter(), -1);

    QPushButton* options = control(SudokuDlg::IDC_OPTIONS);
    ASSERT_NE(options, nullptr);
    EXPECT_FALSE(options->isEnabled());
    EXPECT_EQ(options->text(), QString::fromStdWString(L"\u51FA\u9898\u9009\u9879"));
    const std::string before = dlg_.GenerateStr();
    for (int button : {plat::IDOK, plat::IDCANCEL}) {
        // The stub takes the place of the modal loop, so OnBtnOptions returns without a user: the
        // callback clicks the button named by its id and passes on the dialog's result.
        plat::ModalRunnerStub runner([&](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), QString::fromStdWString(L"\u9AD8\u7EA7\u9009\u9879"));
            d.findChild<QPushButton*>(QString::number(button))->click();
            return d.result();
        });
        // The handler is called directly, since the options button is disabled and a click on it
        // would do nothing.
        dlg_.OnBtnOptions();
        EXPECT_EQ(runner.Runs(), 1);
        EXPECT_EQ(dlg_.GenerateStr(), before);
    }
}

TEST_F(Panel, EntryPointsAndEngines) {
    EXPECT_EQ(CreateDllInstance(L"libWendak.so", nullptr), nullptr);
    iRule* rule = CreateDllInstance(L"libWendak.so", &parent_);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->GetRuleGUIId(), RULE_SUDOKU);
    EXPECT_EQ(rule->GetRuleIcon(), ICON_SUDOKU);
    // A board with a conflict makes no engine.
    std::wstring board(81, L'0');
    board[0] = board[1] = L'4';
    serialize_utf8 text;
    // The text has to parse, or the null engine below would say nothing about the conflict.
    ASSERT_TRUE(text.load(RuleText(board).c_str()));
    EXPECT_EQ(rule->CreateEngine(&text), nullptr);
    DestroyDllInstance(rule);
}

}  // namespace
