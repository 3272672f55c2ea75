#pragma once
// A cell template that measures every cell at a fixed size and counts the working memory it
// hands out, so that layout tests do not depend on glyph metrics.
#include <string>

#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"

class FixedTemplete final : public CellBaseTemplete {
public:
    explicit FixedTemplete(const std::wstring& name, CSize size = {94, 14}) : size_(size) {
        m_TempleteName = name;
    }
    void CalculateCellRect(CDC*, CellBaseData*, CSize& questionSize, CSize& answerSize) override {
        questionSize = size_;
        answerSize = size_;
    }
    void NewExtraMem(CellBaseData* cell) override {
        cell->SetExtraMemPtr(new int(1));
        ++live;
        ++made;
    }
    void DeleteExtraMem(CellBaseData* cell) override {
        delete static_cast<int*>(cell->PeekExtraMem());
        --live;
    }

    CSize size_;
    int live = 0;
    int made = 0;
};
