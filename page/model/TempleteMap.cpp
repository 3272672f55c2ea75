#include "page/model/TempleteMap.h"

#include <map>

#include "page/model/CellBaseTemplete.h"
#include "page/model/TempleteLink.h"

namespace {

// Built when the library is loaded, before any plug-in's template exists, and destroyed
// after them; once it is gone (the process is ending) lookups find nothing.
bool g_mapGone = false;
unsigned g_generation = 1;

struct TempleteMap {
    std::map<std::wstring, CellBaseTemplete*> entries;
    ~TempleteMap() { g_mapGone = true; }
} g_map;

// The map as cells and the template base reach it. It holds no state of its own, so it
// stays usable while the process ends.
class MapLink final : public iTempleteLink {
public:
    CellBaseTemplete* FindTemplete(const std::wstring& name) override {
        return ::FindTemplete(name);
    }
    unsigned Generation() override { return g_generation; }
    void RemoveTemplete(CellBaseTemplete* templete) override {
        if (g_mapGone)
            return;
        for (auto it = g_map.entries.begin(); it != g_map.entries.end(); ++it) {
            if (it->second == templete) {
                g_map.entries.erase(it);
                ++g_generation;
                return;
            }
        }
    }
    void NewExtraMem(CellBaseTemplete* templete, CellBaseData* cell) override {
        templete->NewExtraMem(cell);
    }
    void DeleteExtraMem(CellBaseTemplete* templete, CellBaseData* cell) override {
        templete->DeleteExtraMem(cell);
    }
    void CalculateCellRect(CellBaseTemplete* templete, CDC* dc, CellBaseData* cell,
                           CSize& questionSize, CSize& answerSize) override {
        templete->CalculateCellRect(dc, cell, questionSize, answerSize);
    }
    void DrawCell(CellBaseTemplete* templete, CDC* dc, CRect* rect, CellBaseData* cell) override {
        templete->DrawCell(dc, rect, cell);
    }
} g_link;

}  // namespace

void Add2TempleteMap(CellBaseTemplete* templete) {
    if (!templete || g_mapGone)
        return;
    InstallTempleteLink(&g_link);
    g_map.entries.emplace(templete->GetTempleteName(), templete);
}

CellBaseTemplete* FindTemplete(const std::wstring& name) {
    if (g_mapGone)
        return nullptr;
    auto it = g_map.entries.find(name);
    return it == g_map.entries.end() ? nullptr : it->second;
}

void BroadcastSysColorChange() {
    if (g_mapGone)
        return;
    for (const auto& [name, templete] : g_map.entries)
        templete->OnSysColorChange();
}
