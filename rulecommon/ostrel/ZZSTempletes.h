#pragma once
// The cell templates of integer problems, registered under their class names (the rules hand
// them out through GetCellTempletes and the program registers them, TempleteMap.h):
// - "ZZSTemplete": one line; the answer shows the expression with its result, the parts of the
//   shown text that differ from the other text in the answer colour and bold.
// - "ZZSTianShuTemplete": one line with boxes "□" to fill in; the boxes (or, with the answer
//   shown, the digits at their places) in the answer colour.
// - "ZZSShuShiTemplete": the expression, then its column calculation or long division read from
//   the answer (ColumnLayout.h); what the pupil writes shows only with the answer, in the answer
//   colour.
// - "ZZSShuShiTianShuTemplete": a column calculation or long division with digits to fill in,
//   read from the engine's column texts (ParseLines), one character per cell of the extent of
//   "□"; a box, or the digit at a box's place, in the answer colour.
//
// Each overrides only DrawTextW (its picture offset is ignored) and CalculateCellRect; the
// question and the answer get the same size except in "ZZSTemplete". When the resource shows
// indices, "[n] " comes first in the text-number colour. Texts that a column template cannot
// lay out (an answer shorter than its question, a division text with fewer than two lines, a
// number outside the int range, mismatched question and answer) are measured and drawn as
// plain text, as the base template does. User-interface thread only.
#include "page/model/CellBaseTemplete.h"
#include "rulecommon/ostrel/OstrelApi.h"

class OSTREL_API ZZSTemplete : public CellBaseTemplete {
public:
    ZZSTemplete();
    ZZSTemplete(const ZZSTemplete& other);
    ~ZZSTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
};

class OSTREL_API ZZSTianShuTemplete : public CellBaseTemplete {
public:
    ZZSTianShuTemplete();
    ZZSTianShuTemplete(const ZZSTianShuTemplete& other);
    ~ZZSTianShuTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
};

class OSTREL_API ZZSShuShiTemplete : public CellBaseTemplete {
public:
    ZZSShuShiTemplete();
    ZZSShuShiTemplete(const ZZSShuShiTemplete& other);
    ~ZZSShuShiTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
};

class OSTREL_API ZZSShuShiTianShuTemplete : public CellBaseTemplete {
public:
    ZZSShuShiTianShuTemplete();
    ZZSShuShiTianShuTemplete(const ZZSShuShiTianShuTemplete& other);
    ~ZZSShuShiTianShuTemplete() override;

    void DrawTextW(CDC* dc, CRect* rect, int pictureOffset, CellBaseData* cell, int selected,
                   int current) override;
    void CalculateCellRect(CDC* dc, CellBaseData* cell, CSize& questionSize,
                           CSize& answerSize) override;
};
