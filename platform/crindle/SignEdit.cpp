/*
 * Funnels keyboard and keypad characters through OnChar, where the derived class's Typed turns
 * each one into a sign or refuses it; other keys go to QLineEdit.
 */
#include "platform/crindle/SignEdit.h"

#include <QKeyEvent>

CSignEdit::CSignEdit(QWidget* parent) : QLineEdit(parent) {}

CSignEdit::~CSignEdit() = default;

void CSignEdit::InitFont() {
    QFont f = font();
    // pointSizeF is -1 for a font set in pixels; the pixel branch rounds down, 13 giving 19.
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * 1.5);
    else
        f.setPixelSize(f.pixelSize() * 3 / 2);
    setFont(f);
}

bool CSignEdit::OnChar(wchar_t c) {
    if (c == kBackspace) {
        backspace();
        return true;
    }
    const wchar_t sign = Typed(c);
    if (!sign)
        return false;
    insert(QString::fromStdWString(std::wstring(1, sign)));
    return true;
}

void CSignEdit::ReplaceSel(const std::wstring& text) {
    insert(QString::fromStdWString(text));
}

void CSignEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Backspace) {
        OnChar(kBackspace);
        return;
    }
    const QString typed = event->text();
    if (typed.size() == 1 && typed[0].isPrint() &&
        !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The result is ignored and the key ends here even when refused; QLineEdit would insert
        // the raw character.
        OnChar(static_cast<wchar_t>(typed[0].unicode()));
        return;
    }
    QLineEdit::keyPressEvent(event);  // moving, selecting, deleting, undo, clipboard
}

std::wstring CSignEdit::ConstantRefused(const std::wstring& constant) {
    return L"\u5E38\u91CF " + constant + L" \u6709\u8BEF";
}
