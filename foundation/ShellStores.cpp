#include "foundation/ShellStores.h"

std::atomic<db_map*> g_pDbMap{nullptr};
std::atomic<iSampleStore*> g_pDbSample{nullptr};
