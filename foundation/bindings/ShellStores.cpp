/*
 * Defines the module's two store pointers, null until set.
 */
#include "foundation/bindings/ShellStores.h"

std::atomic<iMapStore*> g_pDbMap{nullptr};
std::atomic<iSampleStore*> g_pDbSample{nullptr};
