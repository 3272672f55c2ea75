#pragma once
// CXButton: a push button whose face is a grid of cells, each showing a drawable value (an
// iDraw, such as a number kind's adapter of numdraw/KindDraw.h, optionally after a label such
// as "A ∈ ") or a text. The cells split the face evenly: SetLayout(1, 2) gives the two cells
// (0, 0) and (0, 1) side by side. Values draw with the page library's paint context in the
// button's font.
//
// The button owns the adapter it is given; the value the adapter draws must outlive the button
// or be set again. User-interface thread only.
#include <QPushButton>
#include <memory>
#include <string>
#include <vector>

#include "numdraw/iDraw.h"

class CXButton : public QPushButton {
public:
    explicit CXButton(QWidget* parent = nullptr);
    ~CXButton() override;

    // rows × columns cells (at least 1 × 1); every cell is emptied.
    void SetLayout(int rows, int columns);
    // The cell shows the value, after the label. Cells outside the layout are ignored (the
    // adapter is dropped).
    void SetDraw(std::unique_ptr<const iDraw> value, int row, int column,
                 const std::wstring& label = {});
    // The cell shows the text, drawn with the DrawText format (0x8025: centred on one line,
    // cut with an ellipsis).
    void SetDraw(const std::wstring& text, int row, int column, unsigned format = 0x8025);

    // What a cell shows, for its owner and tests: the value's adapter (or null) and the label
    // or text.
    const iDraw* CellValue(int row, int column) const;
    std::wstring CellText(int row, int column) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        std::unique_ptr<const iDraw> value;
        std::wstring text;  // the label of a value, or the cell's text
        unsigned format = 0x8025;
    };
    Cell* At(int row, int column);
    const Cell* At(int row, int column) const;

    int m_rows = 1;
    int m_columns = 1;
    std::vector<Cell> m_cells{1};
};
