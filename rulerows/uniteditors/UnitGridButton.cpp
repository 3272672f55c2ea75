/*
 * Draws a unit series over an ordinary push button: SetGrid stores a copy and schedules a repaint,
 * and paintEvent lets the style draw the button before it lays the cells on top.
 */
#include "rulerows/uniteditors/UnitGridButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

UnitGridButton::UnitGridButton(QWidget* parent) : QPushButton(parent) {}

UnitGridButton::~UnitGridButton() = default;

void UnitGridButton::SetGrid(const UnitGrid& grid) {
    m_grid = grid;
    update();
}

void UnitGridButton::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // Without this the style would draw the button's own text beneath the cells.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);

    const QRect area = rect().adjusted(3, 3, -3, -3);
    // Both counts are divisors below, so they must be at least 1.
    const int columns = std::max(1, m_grid.columns);
    const int rows = std::max(1, m_grid.rows);
    const QFontMetrics metrics(font());
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    for (const UnitGridCell& cell : m_grid.cells) {
        // Multiplying before dividing makes neighbours share an edge: width 100 in 3 columns gives
        // edges at 0, 33, 66 and 100.
        const int left = area.left() + area.width() * cell.column / columns;
        const int right = area.left() + area.width() * (cell.column + 1) / columns;
        const int top = area.top() + area.height() * cell.row / rows;
        const int bottom = area.top() + area.height() * (cell.row + 1) / rows;
        const QRect box(left, top, right - left, bottom - top);
        const bool centre = cell.align == UnitGridCell::kCentre;
        const QString text = QString::fromStdWString(cell.text);
        painter.drawText(
            box,
            Qt::TextSingleLine | Qt::AlignVCenter | (centre ? Qt::AlignHCenter : Qt::AlignLeft),
            centre ? text : metrics.elidedText(text, Qt::ElideRight, box.width()));
    }
}
