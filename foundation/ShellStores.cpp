#include "foundation/ShellStores.h"

std::atomic<db_map*> g_pDbMap{nullptr};
std::atomic<db_sample*> g_pDbSample{nullptr};
