/*
 * Measures a font once and uses its character width and height to turn dialog units into pixels. X
 * and Y scale single positions, and Rect builds on them.
 */
#include "rulecommon/ostrel/DialogUnits.h"

#include <QFontMetrics>

namespace {

// a × b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
    // The product is formed in 64 bits so that it cannot overflow. The divisor must be positive:
    // 42 / 4 gives 11 and -42 / 4 gives -11.
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont DialogFont() {
    return QFont(QString::fromStdWString(L"\u5B8B\u4F53"), 9);  // 宋体
}

DialogUnits::DialogUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // An advance of 338 gives 13 per letter pair, which rounds up to a width of 7.
    charWidth_ = (letters / 26 + 1) / 2;
    charHeight_ = metrics.height();
}

DialogUnits::DialogUnits(int charWidth, int charHeight)
    : charWidth_(charWidth), charHeight_(charHeight) {}

int DialogUnits::X(int units) const {
    return MulDiv(units, charWidth_, 4);
}

int DialogUnits::Y(int units) const {
    return MulDiv(units, charHeight_, 8);
}

QRect DialogUnits::Rect(int x, int y, int w, int h) const {
    const int left = X(x);
    const int top = Y(y);
    // Touching places share a pixel edge this way. At character width 7, units 2 to 3 span pixels
    // 4 to 5, one pixel, although X(1) is 2.
    return QRect(left, top, X(x + w) - left, Y(y + h) - top);
}
