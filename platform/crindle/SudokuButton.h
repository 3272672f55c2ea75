#pragma once
// SudokuButton: one cell of the sudoku board or of its input-assist area: a flat square that
// shows its text centred on its background colour in its digit colour (colours are COLORREF
// values 0x00BBGGRR). It reports its activation (a click, or the keyboard focus) and the
// digits typed into it to its owner: the keys 0-9 give the digit (0 clears), a right click
// gives 0.
#include <QAbstractButton>
#include <cstdint>
#include <functional>

class SudokuButton : public QAbstractButton {
public:
    explicit SudokuButton(QWidget* parent = nullptr);

    void SetbkColor(uint32_t colorRef);
    void SetFontColor(uint32_t colorRef);
    uint32_t BkColor() const { return m_bk; }
    uint32_t FontColor() const { return m_font; }

    // The owner's handlers: the cell became active; a digit 0-9 was typed or cleared.
    std::function<void(SudokuButton*)> onActivated;
    std::function<void(SudokuButton*, int digit)> onInput;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    uint32_t m_bk = 0xF5F5F5;
    uint32_t m_font = 0;
};
