#pragma once
// SudokuDlg: the sudoku rule's panel and rule object (rule id 500). It holds the interactive
// board (81 SudokuButton cells over SudokuBoardData): digits typed or cleared per cell, the
// arrow keys move between cells, "清零" clears, "单步解题" solves one step, "上一步" undoes and
// "一键解题" asks the rule view to generate the board's answers (mode 2). The board's grid is
// the rule's setting; rule texts load into a copy that is kept only when it loads whole.
#include <QWidget>
#include <array>
#include <string>
#include <vector>

#include "rulecommon/interface/iRule.h"
#include "rules/wendak/SudokuBoard.h"
#include "rules/wendak/SudokuTemplete.h"

class QPushButton;
class SudokuButton;

class SudokuDlg : public QWidget, public iRule {
public:
    enum Control : int {
        IDC_BOARD_BOTTOM = 8058,
        IDC_BOARD_TOP = 8059,
        IDC_CLEAR = 8106,
        IDC_STEP = 8107,
        IDC_UNDO = 8108,
        IDC_SOLVE = 8109,
    };
    // The rule view's answer to the solve query while solving is not allowed.
    static constexpr int kSolveRefused = 0xFFFFFF;

    SudokuDlg(std::wstring moduleFileName, QWidget* parent);

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    RuleGUIId GetRuleGUIId() override { return RULE_SUDOKU; }
    IconMap GetRuleIcon() override { return ICON_SUDOKU; }
    // Appends "SuDokuTemplete", which lives as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override {
        templates.push_back(&m_Templete);
    }
    RHData* GetRHDataPtr() override { return &m_Board.m_RHData; }
    QWidget* GetDlgEx() override { return this; }
    iEngine* CreateEngine(serialize_utf8* rule) override;
    void DestroyEngine(iEngine* engine) override;
    void UpdateUIByFrame() override {}
    // "一键解题" is enabled only while no engine runs.
    void UpdateByRunning(int running) override;

    // Commands (the buttons call them).
    void OnBtnClear();
    void OnBtnStep();
    void OnBtnSolve();
    void OnBtnUndo();
    // A digit typed into board cell idx (0 clears).
    void OnCellInput(int idx, int digit);
    // Moves the focus by an arrow key's step (-1, -9, +1, +9), wrapping round the board; false
    // when no board cell has the focus.
    bool MoveFocusBy(int step);
    void MoveFocus(int idx);

    const SudokuBoardData& Board() const { return m_Board; }
    SudokuButton* Cell(int idx) const { return m_cells[idx]; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    // Copies the board's texts and colours onto the 81 buttons.
    void Sync();

    std::wstring m_strModule;
    SudokuBoardData m_Board;
    SudokuTemplete m_Templete;
    std::array<SudokuButton*, 81> m_cells{};
    QPushButton* m_pStep = nullptr;
    QPushButton* m_pSolve = nullptr;
    QPushButton* m_pUndo = nullptr;
};
