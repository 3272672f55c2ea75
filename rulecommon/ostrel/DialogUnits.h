#pragma once
// Positions of rule dialogs are given in dialog units of the dialog's font: horizontally a
// quarter of the font's average character width, vertically an eighth of its character height.
// The average width is measured as the system measures it: the advance of the 52 letters
// "A".."Z" and "a".."z", divided by 26 and halved with rounding. Conversions round to the
// nearest pixel.
#include <QFont>
#include <QRect>

#include "rulecommon/ostrel/OstrelApi.h"

// The font of the rule dialogs.
OSTREL_API QFont DialogFont();

class OSTREL_API DialogUnits {
public:
    // Measures the font.
    explicit DialogUnits(const QFont& font);
    // Given measures, in pixels.
    DialogUnits(int charWidth, int charHeight);

    int CharWidth() const { return charWidth_; }
    int CharHeight() const { return charHeight_; }

    int X(int units) const;  // units × character width / 4
    int Y(int units) const;  // units × character height / 8
    // The rectangle at (x, y) of width w and height h in dialog units: each edge is converted
    // on its own, as the system maps a dialog rectangle.
    QRect Rect(int x, int y, int w, int h) const;

private:
    int charWidth_;
    int charHeight_;
};
