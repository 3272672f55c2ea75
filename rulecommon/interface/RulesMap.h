#pragma once
// The rules map that the shell owns and the functions that look rules up in it: every module
// that implements a rule keeps its own pointers, set through the rule interface
// (InitRulesMapHelper, InitBMPHelper); each is set once and never cleared.
#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "interfaces/BusPayload.h"
#include "rulecommon/engine/RuleIds.h"

class CellBaseTemplete;
class QImage;
class iRule;

using RulesMap = std::map<RuleGUIId, iRule*>;

// The item data of a rule in the rule tree, as far as the rule-text functions fill it.
struct RuleItemData {
    std::string key;    // map key of the stored rule head
    std::wstring name;  // display name
    int type = 0;       // TX * 256 + TXE
    int flag = 0;
    int icon = 0;               // tile index in the icon strip
    std::vector<int> overlays;  // overlay tile indexes
};

// The rule tree's item icon: the record, and where the icon goes (or null).
template <>
struct BusPayload<MSG_CLEFT_RULE_VIEW_ITEM_ICON> : BusArgs<RuleItemData*, int*> {};

extern std::atomic<QImage*> g_pIconStrip;  // 20 x 20 tiles, row by row
extern std::atomic<RulesMap*> g_pRulesMap;
extern std::vector<std::string> g_RuleStrings;  // filled by CollectRuleStrings (UI thread)

// The rule of the rules map with that id; null when there is none.
iRule* FindRule(RuleGUIId id);
// The rule that a head names; null when there is none. A RULE_ID outside the id range names
// none (it must not wrap onto another rule's id).
iRule* RuleOfHead(const RHData& head);
// Empties the list of rule strings and keeps every rule's non-empty text, in map order.
void CollectRuleStrings();
// Empties the vector, then every rule adds its cell templates.
void CollectCellTemplates(std::vector<CellBaseTemplete*>& templates);

// Reads the head stored under the item's key; when its rule is in the rules map the item
// takes the head's name, type code and icons (true). False otherwise.
bool LoadRuleItemIcon(RuleItemData* item);
// The item's icon is its rule's (0 when the rule is not in the map); at most one overlay
// marks the problem type.
void SetRuleItemIcons(RuleItemData* item, const RHData& head);
