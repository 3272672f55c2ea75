/*
 * Defines two atomic store pointers, both null until an address is stored.
 */
#include "foundation/ShellStores.h"

std::atomic<iMapStore*> g_pDbMap{nullptr};
std::atomic<iSampleStore*> g_pDbSample{nullptr};
