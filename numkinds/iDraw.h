#pragma once
// The drawable base of the number kinds whose values rule-row buttons and cells show
// (ZSRange, YLS, YLSRange): each measures and draws its text in a paint context and loads
// itself from and saves itself into a node.
//
// Measuring and drawing use the context's selected font and text colour and leave its state
// as they found it. A rectangle has the system's meaning (right and bottom just past it); a
// value drawn in a rectangle of its measured size shows whole.
#include "platform/base/Geometry.h"

class CDC;
class serialize_utf8;

class iDraw {
public:
    virtual ~iDraw() = default;

    // Width and height of the value as Draw shows it.
    virtual CSize GetTextSize(CDC& dc) const = 0;
    // The value centred in the rectangle.
    virtual void Draw(CDC& dc, int left, int top, int right, int bottom) const = 0;
    // False for a null node; the kinds' own headers say what else they refuse.
    virtual bool Load(serialize_utf8* node) = 0;
    // Nothing for a null node.
    virtual void Save(serialize_utf8* node) const = 0;

protected:
    iDraw() = default;
    iDraw(const iDraw&) = default;
    iDraw& operator=(const iDraw&) = default;
};
