/*
 * Widens a combo box's drop-down list to fit its item texts, and optionally lets a plain Down key
 * open it. The width is measured afresh in showPopup, so new items or another font are taken into
 * account at the next opening.
 */
#include "platform/crindle/AutoWidthComboBox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStyle>
#include <algorithm>

namespace {
constexpr int kTextMargin = 12;  // room left and right of an item's text
}

AutoWidthComboBox::AutoWidthComboBox(QWidget* parent) : QComboBox(parent) {}

int AutoWidthComboBox::DropDownWidth() const {
    const QFontMetrics metrics(view()->font());
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    const int frame = 2 * view()->frameWidth();
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // The scroll bar's room is added even when none shows. With a widest text of 150, a frame of 2
    // and a scroll bar of 14, the list needs 178 pixels.
    return std::max(width(), widest + kTextMargin + frame + scrollBar);
}

void AutoWidthComboBox::FitDropDown() {
    view()->setMinimumWidth(DropDownWidth());
}

void AutoWidthComboBox::showPopup() {
    // Comes before the base call, so the minimum width is in place when the list opens.
    FitDropDown();
    QComboBox::showPopup();
}

void AutoWidthComboBox::keyPressEvent(QKeyEvent* event) {
    if (extendedUI_ && event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier) {
        showPopup();
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}
