#pragma once
// The page drawn for output (white paper; no selection, frames, handles or guides) and the
// picture of a sample block. Export, print and the print preview draw inside an OutputScope;
// a block draws its stored sample with DrawSampleImage.
//
// User-interface thread only.
#include <vector>

#include "page/model/BlockPage.h"
#include "page/paint/SorvaneApi.h"
#include "platform/base/Geometry.h"

class CDC;
class CellDataOneSet;
class PageData;

// While it lives, the page draws for output: output mode on, double buffering off, and every
// block (the title block too) shows its questions or its answers as SetShowTimu chose. When
// it ends, the modes and each block's own question/answer switch are as they were.
class SORVANE_API OutputScope {
public:
    explicit OutputScope(PageData& page);
    ~OutputScope();
    OutputScope(const OutputScope&) = delete;
    OutputScope& operator=(const OutputScope&) = delete;

    void SetShowTimu(int showQuestions);

private:
    struct Shown {
        CellDataOneSet* block;
        int title;
        int data;
    };

    PageOutputMode m_Mode;
    std::vector<Shown> m_Shown;
};

// The picture of a sample block in the rectangle (CellDataOneSet::DrawSample_OS): white, then
// either the cells of the block (which has no page of its own) or, for an empty block,
// "无参考样题，请先生成题目！" in light grey. With a page, the page draws for output for the
// duration.
SORVANE_API void DrawSampleImage(PageData* page, CellDataOneSet& block, CDC* dc, const CRect& rect);
