/*
 * Keeps the current page in one global, which nested scopes save and restore in reverse order.
 */
#include "page/model/CellPage.h"

namespace {
iCellPage* g_current = nullptr;  // user-interface thread only
}

iCellPage* CurrentCellPage() {
    return g_current;
}

CellPageScope::CellPageScope(iCellPage* page) : previous_(g_current) {
    g_current = page;
}

CellPageScope::~CellPageScope() {
    g_current = previous_;
}
