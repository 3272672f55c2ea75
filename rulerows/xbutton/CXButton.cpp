/*
 * Keeps the cells in one list, row after row, and paints them over the normal button face.
 * SetLayout sizes and empties the list, SetDraw fills one cell and asks for a repaint, and
 * paintEvent draws each cell as a text, a value, or a label followed by a value. The layout has to
 * be set before the cells are filled, since setting it clears them.
 */
#include "rulerows/xbutton/CXButton.h"

#include <QPainter>
#include <algorithm>

#include "page/paint/CDC.h"

CXButton::CXButton(QWidget* parent) : QPushButton(parent) {}

CXButton::~CXButton() = default;

void CXButton::SetLayout(int rows, int columns) {
    // At least one row and one column, or paintEvent would divide by zero.
    m_rows = std::max(rows, 1);
    m_columns = std::max(columns, 1);
    // Without this, resize would keep the content of the old cells.
    m_cells.clear();
    m_cells.resize(static_cast<size_t>(m_rows) * m_columns);
    update();
}

CXButton::Cell* CXButton::At(int row, int column) {
    if (row < 0 || row >= m_rows || column < 0 || column >= m_columns)
        return nullptr;
    return &m_cells[static_cast<size_t>(row) * m_columns + column];
}

const CXButton::Cell* CXButton::At(int row, int column) const {
    return const_cast<CXButton*>(this)->At(row, column);
}

void CXButton::SetDraw(std::unique_ptr<const iDraw> value, int row, int column,
                       const std::wstring& label) {
    if (Cell* cell = At(row, column)) {
        *cell = Cell{std::move(value), label, DT_VCENTER | DT_SINGLELINE};
        update();
    }
}

void CXButton::SetDraw(const std::wstring& text, int row, int column, unsigned format) {
    if (Cell* cell = At(row, column)) {
        *cell = Cell{nullptr, text, format};
        update();
    }
}

const iDraw* CXButton::CellValue(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell ? cell->value.get() : nullptr;
}

std::wstring CXButton::CellText(int row, int column) const {
    const Cell* cell = At(row, column);
    return cell ? cell->text : std::wstring();
}

void CXButton::paintEvent(QPaintEvent* event) {
    QPushButton::paintEvent(event);
    QPainter painter(this);
    painter.setFont(font());
    CDC dc(&painter);
    dc.SelectFont(font());
    const QRect face = rect().adjusted(3, 3, -3, -3);
    // Whole-pixel division: a face 194 wide in 3 columns gives 64 each, and the last 2 pixels stay
    // unused.
    const int w = face.width() / m_columns;
    const int h = face.height() / m_rows;
    for (int r = 0; r < m_rows; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            const Cell& cell = m_cells[static_cast<size_t>(r) * m_columns + c];
            CRect box{face.left() + c * w, face.top() + r * h, face.left() + (c + 1) * w,
                      face.top() + (r + 1) * h};
            if (!cell.value) {
                if (!cell.text.empty())
                    dc.DrawText(cell.text, box, cell.format);
                continue;
            }
            if (!cell.text.empty()) {
                // The label, then the value centred in what is left.
                const CSize label = dc.GetTextExtent(cell.text);
                const CSize value = cell.value->GetTextSize(dc);
                // Label and value are centred as a pair: widths 40 and 30 in a box of 100 start 15
                // pixels in. A pair too wide starts at the left edge.
                const int left =
                    box.left + std::max(0, (box.right - box.left - label.cx - value.cx) / 2);
                CRect labelBox{left, box.top, left + label.cx, box.bottom};
                dc.DrawText(cell.text, labelBox, cell.format);
                box.left = labelBox.right;
                // The box grows past the cell's right edge when the value needs more room.
                box.right = std::max(box.right, box.left + value.cx);
            }
            cell.value->Draw(dc, box.left, box.top, box.right, box.bottom);
        }
    }
}
