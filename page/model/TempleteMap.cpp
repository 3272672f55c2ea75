#include "page/model/TempleteMap.h"

#include <map>

#include "page/model/CellBaseTemplete.h"
#include "page/model/TempleteMapInternal.h"

namespace {

// Built when the library is loaded, before any plug-in's template exists, and destroyed
// after them; once it is gone (the process is ending) lookups find nothing.
bool g_mapGone = false;
unsigned g_generation = 1;

struct TempleteMap {
    std::map<std::wstring, CellBaseTemplete*> entries;
    ~TempleteMap() { g_mapGone = true; }
} g_map;

}  // namespace

void Add2TempleteMap(CellBaseTemplete* templete) {
    if (!templete || g_mapGone)
        return;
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

void RemoveFromTempleteMap(CellBaseTemplete* templete) {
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

unsigned TempleteMapGeneration() {
    return g_generation;
}
