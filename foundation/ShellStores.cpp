#include "foundation/ShellStores.h"

std::atomic<db_map*> g_pDbMap{nullptr};
std::atomic<db_sample*> g_pDbSample{nullptr};
std::atomic<QImage*> g_pIconStrip{nullptr};
std::atomic<RulesMap*> g_pRulesMap{nullptr};
std::vector<std::string> g_RuleStrings;
