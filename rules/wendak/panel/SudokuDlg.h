#pragma once
// SudokuDlg: the sudoku rule's panel and rule object (rule id 500). It holds the interactive
// board (81 SudokuButton cells over SudokuBoardData): digits typed or cleared per cell, the
// arrow keys move between cells, "清零" clears, "单步解题" solves one step, "上一步" undoes and
// "一键解题" asks the rule view to generate the board's answers (mode 2). The board's grid is
// the rule's setting; rule texts load into a copy that is kept only when it loads whole.
// Beside the board the input-assist area (InputAssist) writes a digit into the focused cell; a
// 30 ms timer (1) reveals or hides it as a board cell has the focus, a 500 ms timer (2) asks the
// rule view whether solving is allowed now and enables "单步解题", "一键解题" and "上一步" by it.
// An idle panel takes no ticks: timer 1 runs from a board cell's focus change until the assist
// area rests, timer 2 while the panel is shown (its first check at once).
// The options button "出题选项" stays disabled (its dialog CSudokuAdvanced changes nothing).
#include <QTimer>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "rulecommon/interface/RulePanel.h"
#include "rules/wendak/core/SudokuBoard.h"
#include "rules/wendak/panel/InputAssist.h"
#include "rules/wendak/panel/SudokuTemplete.h"

class QPushButton;
class SudokuButton;

class SudokuDlg : public RulePanel {
public:
    enum Control : int {
        IDC_BOARD_BOTTOM = 8058,
        IDC_BOARD_TOP = 8059,
        IDC_OPTIONS = 8061,
        IDC_CLEAR = 8106,
        IDC_STEP = 8107,
        IDC_UNDO = 8108,
        IDC_SOLVE = 8109,
        IDC_ASSIST = 8110,
    };
    enum Timer : int { kAssistTimer = 1, kStateTimer = 2 };
    // The rule view's answer to the solve query while solving is not allowed.
    static constexpr int kSolveRefused = 0xFFFFFF;

    SudokuDlg(std::wstring moduleFileName, QWidget* parent);

    // iRule
    bool LoadStr(const std::string& ruleText) override;
    std::string GenerateStr() override;
    std::string SettingsStr() override;
    // Appends "SuDokuTemplete", which lives as long as the rule.
    void GetCellTempletes(std::vector<CellBaseTemplete*>& templates) override {
        templates.push_back(&m_Templete);
    }
    RHData* GetRHDataPtr() override { return &m_Board.m_RHData; }
    // "一键解题" is enabled only while no engine runs.
    void UpdateByRunning(int running) override;

    // Commands (the buttons call them).
    void OnBtnClear();
    void OnBtnStep();
    void OnBtnSolve();
    void OnBtnUndo();
    // Shows CSudokuAdvanced modally; nothing changes.
    void OnBtnOptions();
    // An assist button writes its digit into the focused board cell; a board cell becomes the
    // focused one and the assist buttons show the digits its peers hold.
    void OnCellActivated(SudokuButton* button);
    // Timer 1: one reveal step of the assist area; timer 2: the solve query.
    void OnTimer(int id);
    // Whether timer 1 or 2 runs now.
    bool TimerRunning(int id) const;
    // The board cell with the keyboard focus, 81 for none.
    int FocusedCell() const;
    // A digit typed into board cell idx (0 clears).
    void OnCellInput(int idx, int digit);
    // Moves the focus by an arrow key's step (-1, -9, +1, +9), wrapping round the board; false
    // when no board cell has the focus.
    bool MoveFocusBy(int step);
    void MoveFocus(int idx);

    const SudokuBoardData& Board() const { return m_Board; }
    SudokuButton* Cell(int idx) const { return m_cells[idx]; }
    const InputAssist& Assist() const { return *m_pAssist; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void BuildControls();
    // Copies the board's texts and colours onto the 81 buttons.
    void Sync();

    SudokuBoardData m_Board;
    SudokuTemplete m_Templete;
    std::array<SudokuButton*, 81> m_cells{};
    QPushButton* m_pStep = nullptr;
    QPushButton* m_pSolve = nullptr;
    QPushButton* m_pUndo = nullptr;
    QPushButton* m_pOptions = nullptr;
    std::unique_ptr<InputAssist> m_pAssist;
    QTimer m_timer1;
    QTimer m_timer2;
};
