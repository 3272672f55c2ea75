/*
 * Paints a flat cell and turns keys, clicks and focus into calls of onInput and onActivated.
 * Typing does not change the shown text: the digit goes only to the owner's handler, which has to
 * set the new text.
 */
#include "platform/crindle/SudokuButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace {

QColor FromColorRef(uint32_t c) {
    // A COLORREF has red in the low byte: 0x0000FF becomes (255, 0, 0).
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

}  // namespace

SudokuButton::SudokuButton(QWidget* parent) : QAbstractButton(parent) {
    setFocusPolicy(Qt::StrongFocus);
}

void SudokuButton::SetbkColor(uint32_t colorRef) {
    m_bk = colorRef;
    update();
}

void SudokuButton::SetFontColor(uint32_t colorRef) {
    m_font = colorRef;
    update();
}

void SudokuButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), FromColorRef(m_bk));
    painter.setPen(hasFocus() ? QColor(Qt::blue) : QColor(Qt::gray));
    // A one-pixel outline reaches one pixel past the rectangle's size, so it is shrunk to stay
    // inside the widget.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    painter.setPen(FromColorRef(m_font));
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text());
}

void SudokuButton::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        if (onInput)
            onInput(this, key - Qt::Key_0);
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void SudokuButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        if (onInput)
            onInput(this, 0);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // A click that brings the focus also reports through focusInEvent, so onActivated may run more
    // than once for one click; this call covers a cell that already has the focus.
    if (onActivated)
        onActivated(this);
    QAbstractButton::mousePressEvent(event);
}

void SudokuButton::focusInEvent(QFocusEvent* event) {
    QAbstractButton::focusInEvent(event);
    if (onActivated)
        onActivated(this);
}
