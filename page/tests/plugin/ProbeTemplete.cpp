// A cell template built outside the page library, as a rule plug-in builds its own: it
// measures every cell at a fixed size, fills the text area with one colour, keeps an int of
// working memory per cell, and counts what it was asked to do. Loaded by path with dlopen.
#include <atomic>
#include <typeinfo>

#include "page/model/CellBaseData.h"
#include "page/model/CellBaseTemplete.h"
#include "page/paint/CDC.h"

namespace {

std::atomic<int> g_liveMemory{0};

class ProbeTemplete final : public CellBaseTemplete {
public:
    ProbeTemplete() { m_TempleteName = L"ProbeTemplete"; }

    void CalculateCellRect(CDC*, CellBaseData*, CSize& questionSize, CSize& answerSize) override {
        questionSize = {40, 20};
        answerSize = {50, 20};
    }
    void DrawTextW(CDC* dc, CRect* rect, int, CellBaseData*, int, int) override {
        dc->FillSolidRect(*rect, RGB(0, 0, 255));
    }
    void NewExtraMem(CellBaseData* cell) override {
        cell->SetExtraMemPtr(new int(7));
        ++g_liveMemory;
    }
    void DeleteExtraMem(CellBaseData* cell) override {
        delete static_cast<int*>(cell->PeekExtraMem());
        --g_liveMemory;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) CellBaseTemplete* CreateProbeTemplete() {
    return new ProbeTemplete();
}

extern "C" __attribute__((visibility("default"))) void DestroyProbeTemplete(
    CellBaseTemplete* templete) {
    delete templete;
}

extern "C" __attribute__((visibility("default"))) int ProbeLiveMemory() {
    return g_liveMemory.load();
}

// Whether a template made elsewhere is the library's title template, by the plug-in's own
// dynamic_cast (the type information must be the library's in both modules).
extern "C" __attribute__((visibility("default"))) int ProbeIsTitleTemplete(
    CellBaseTemplete* templete) {
    return dynamic_cast<TitleCellTemplete*>(templete) != nullptr;
}
