// The sudoku panel: rule texts in and out (a refused text keeps the board), the board's cells
// driven through the panel, the arrow keys, and the entry points.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>
#include <memory>
#include <string>

#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"
#include "platform/crindle/SudokuButton.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rules/wendak/SudokuDlg.h"
#include "rules/wendak/tests/SudokuTestBus.h"

RULE_PLUGIN_ENTRY iRule* CreateDllInstance(const std::wstring& moduleFileName, QWidget* parent);
RULE_PLUGIN_ENTRY void DestroyDllInstance(iRule* rule);

namespace {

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
    EXPECT_EQ(dlg_.Cell(1)->text(), "1 2 3 4   6 7 8 9 ");
    dlg_.OnBtnUndo();
    EXPECT_EQ(dlg_.Cell(0)->text(), "");
    dlg_.OnCellInput(3, 2);
    dlg_.OnBtnClear();
    EXPECT_EQ(dlg_.Board().m_Ori.ToString(), std::wstring(81, L'0'));
    EXPECT_EQ(dlg_.Cell(3)->text(), "");
}

TEST_F(Panel, ArrowKeysWrapRoundTheBoard) {
    auto press = [&](int idx, int key) {
        dlg_.MoveFocus(idx);
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(dlg_.Cell(idx), &event);
        return dlg_.Board().m_nFocused;
    };
    EXPECT_EQ(press(3, Qt::Key_Up), 75);
    EXPECT_EQ(press(80, Qt::Key_Right), 0);
    EXPECT_EQ(press(0, Qt::Key_Left), 80);
    EXPECT_EQ(press(0, Qt::Key_Up), 72);
    EXPECT_EQ(press(40, Qt::Key_Down), 49);
    // A digit key types into the cell.
    QKeyEvent seven(QEvent::KeyPress, Qt::Key_7, Qt::NoModifier);
    QCoreApplication::sendEvent(dlg_.Cell(40), &seven);
    EXPECT_EQ(dlg_.Board().m_Ori.GetData(40), 7);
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
    ASSERT_TRUE(text.load(RuleText(board).c_str()));
    EXPECT_EQ(rule->CreateEngine(&text), nullptr);
    DestroyDllInstance(rule);
}

}  // namespace
