#pragma once
// Something that rule-row buttons and cells show: it measures and draws itself in a paint
// context. The number kinds, which know no paint context, are shown through one adapter per
// kind (KindDraw.h); a row record has an adapter of its own beside its editor.
//
// Measuring and drawing use the context's selected font and text colour and leave its state
// as they found it. A rectangle has the system's meaning (right and bottom just past it); a
// value drawn in a rectangle of its measured size shows whole.
#include "platform/base/Geometry.h"

class CDC;

class iDraw {
public:
    virtual ~iDraw() = default;

    // Width and height of the value as Draw shows it.
    virtual CSize GetTextSize(CDC& dc) const = 0;
    // The value centred in the rectangle.
    virtual void Draw(CDC& dc, int left, int top, int right, int bottom) const = 0;

protected:
    iDraw() = default;
    iDraw(const iDraw&) = default;
    iDraw& operator=(const iDraw&) = default;
};
