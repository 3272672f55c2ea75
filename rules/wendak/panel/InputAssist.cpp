/*
 * One counter drives the whole reveal: -1 is hidden, 0 to 8 is a place in kRevealOrder, and 9 to
 * 29 means all nine buttons are shown. Tick moves it according to the focus, and Resting tells
 * whether another tick would matter. Colours are set apart from this by Paint.
 */
#include "rules/wendak/panel/InputAssist.h"

#include "platform/crindle/SudokuButton.h"

namespace {
constexpr int kShown = 9;    // every button shown
constexpr int kLinger = 29;  // kShown + the 20 ticks the buttons stay after the focus leaves
}  // namespace

InputAssist::InputAssist(QWidget* parent, int left, int top, int side) {
    for (int k = 0; k < 9; ++k) {
        auto* b = new SudokuButton(parent);
        b->setText(QString::number(k + 1));
        b->setGeometry(left + side * (k % 3), top + side * (k / 3), side, side);
        b->setObjectName(QStringLiteral("assist%1").arg(k + 1));
        b->setFocusPolicy(Qt::NoFocus);  // the board cell keeps the focus
        b->SetbkColor(kFree);
        b->hide();
        m_buttons[k] = b;
    }
}

void InputAssist::Tick(int focus) {
    const bool focused = focus >= 0 && focus < 81;
    if (m_nCounter < 0) {
        // The first focused tick only arms the counter; the first button appears on the next one.
        if (focused)
            m_nCounter = 0;
        return;
    }
    if (m_nCounter < kShown) {
        if (focused) {
            m_buttons[kRevealOrder[m_nCounter]]->show();
            if (++m_nCounter == kShown)
                m_nCounter = kLinger;
        } else {
            // If the focus leaves at counter 4, steps 0 to 3 are visible: this tick hides step 4,
            // which is hidden already, and the next four take back 3, 2, 1 and 0, ending at -1.
            m_buttons[kRevealOrder[m_nCounter]]->hide();
            --m_nCounter;
        }
        return;
    }
    // A focus that returns during the wait holds the counter where it is and does not restart it
    // at 29.
    if (!focused)
        --m_nCounter;
}

bool InputAssist::Resting(int focus) const {
    const bool focused = focus >= 0 && focus < 81;
    return focused ? m_nCounter >= kShown : m_nCounter < 0;
}

void InputAssist::Paint(int usedMask) {
    // A mask of 5 (bits 0 and 2) turns digits 1 and 3 red.
    for (int k = 0; k < 9; ++k)
        m_buttons[k]->SetbkColor(usedMask & (1 << k) ? kUsed : kFree);
}

int InputAssist::IndexOf(const SudokuButton* button) const {
    for (int k = 0; k < 9; ++k)
        if (m_buttons[k] == button)
            return k;
    return -1;
}
