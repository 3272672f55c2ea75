#pragma once
// The drawing of the number kinds, which know nothing of the paint context: one iDraw adapter
// per kind draws the value it is given. The adapter keeps a pointer to that value, which must
// outlive it (a temporary is refused); a button or a cell receives the adapter.
//
// What each kind shows:
// - ZSRangeDraw: the range's text, centred on one line (DrawTextCentered).
// - XiaoShuDraw: the text before its ':' (a text form whole), centred on one line in the
//   rectangle widened on both sides by half the width of "幗" and cut with an ellipsis when
//   still too long. A recurring decimal gets a dot over its last digit and, with more than one
//   recurring place, one over the first digit of the recurring block (no dots when the text
//   was cut). Its size is the extent of that text. Both throw 713057 as XiaoShu::GetText does.
// - XSRangeDraw: the rectangle is shrunk to the extent of the text before its ':' about its
//   centre and widened on both sides by half the width of "幗"; the text is drawn in it from
//   the left, vertically centred. A recurring range gets the dots of a recurring decimal over
//   the fraction digits of its upper and of its lower bound.
// - FSRangeDraw: a fraction block (NumDraw.h) centred in the rectangle: the whole-part range
//   text, the numerator range text over a fraction bar over the denominator range text, the
//   condition text. Width: the whole-part text + the wider of numerator and denominator texts +
//   the condition text; height: the largest of the whole part's, the numerator's plus the
//   denominator's and the condition's heights.
// - YLSDraw: a decimal and a fraction as their kinds draw (XiaoShuDraw, FengShuDraw.h); an
//   integer and a free text as their text, centred on one line (DrawTextCentered).
// - YLSRangeDraw: the part range in force as its kind draws.
#include "numdraw/iDraw.h"
#include "numkinds/FSRange.h"
#include "numkinds/XSRange.h"
#include "numkinds/XiaoShu.h"
#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"

template <class Kind>
class KindDraw final : public iDraw {
public:
    explicit KindDraw(const Kind& value) : m_value(&value) {}
    KindDraw(const Kind&& value) = delete;

    // The value drawn.
    const Kind& Value() const { return *m_value; }

    CSize GetTextSize(CDC& dc) const override;
    void Draw(CDC& dc, int left, int top, int right, int bottom) const override;

private:
    const Kind* m_value;
};

using ZSRangeDraw = KindDraw<ZSRange>;
using XiaoShuDraw = KindDraw<XiaoShu>;
using XSRangeDraw = KindDraw<XSRange>;
using FSRangeDraw = KindDraw<FSRange>;
using YLSDraw = KindDraw<YLS>;
using YLSRangeDraw = KindDraw<YLSRange>;

// Each kind's measuring and drawing (KindDraw.cpp).
template <>
CSize ZSRangeDraw::GetTextSize(CDC& dc) const;
template <>
void ZSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
template <>
CSize XiaoShuDraw::GetTextSize(CDC& dc) const;
template <>
void XiaoShuDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
template <>
CSize XSRangeDraw::GetTextSize(CDC& dc) const;
template <>
void XSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
template <>
CSize FSRangeDraw::GetTextSize(CDC& dc) const;
template <>
void FSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
template <>
CSize YLSDraw::GetTextSize(CDC& dc) const;
template <>
void YLSDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
template <>
CSize YLSRangeDraw::GetTextSize(CDC& dc) const;
template <>
void YLSRangeDraw::Draw(CDC& dc, int left, int top, int right, int bottom) const;
