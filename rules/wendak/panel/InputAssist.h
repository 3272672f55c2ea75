#pragma once
// InputAssist: the sudoku panel's input-assist area: nine SudokuButton digits 1-9 in a 3x3
// block, green for digits still free around the focused board cell and red for those its peers
// hold. While a board cell has the focus the buttons appear one per tick in a clockwise spiral
// from the top-left ending in the centre; once the focus leaves they stay 20 ticks and then go
// one per tick in reverse order. User-interface thread only.
#include <QRect>
#include <array>

class QWidget;
class SudokuButton;

class InputAssist {
public:
    static constexpr uint32_t kUsed = 0x0000FF;  // red
    static constexpr uint32_t kFree = 0x00FF00;  // green
    static constexpr std::array<int, 9> kRevealOrder = {0, 1, 2, 5, 8, 7, 6, 3, 4};

    // The buttons of side `side` from (left, top), green and hidden.
    InputAssist(QWidget* parent, int left, int top, int side);

    // One reveal step; focus is the focused board cell, 81 (or any index outside 0..80) for
    // none.
    void Tick(int focus);
    // True when Tick(focus) would change nothing: hidden without a focus, or all shown with
    // one.
    bool Resting(int focus) const;
    // Red for every digit d with bit d-1 set in usedMask, green for the others.
    void Paint(int usedMask);
    // The button of digit k+1, or -1 when the button is not one of the nine.
    int IndexOf(const SudokuButton* button) const;
    SudokuButton* Button(int k) const { return m_buttons[k]; }
    int Counter() const { return m_nCounter; }

private:
    int m_nCounter = -1;
    std::array<SudokuButton*, 9> m_buttons{};
};
