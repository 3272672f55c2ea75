/*
 * Answers questions about the loaded rules through one module-wide map pointer: which rule an id
 * or head names, which texts and cell templates the rules give, and which icon and overlay a tree
 * item shows. Until that pointer is set, lookups find nothing and the collectors leave their
 * output empty.
 */
#include <climits>

#include "foundation/records/RuleText.h"
#include "rulecommon/interface/RulesMap.h"
#include "rulecommon/interface/iRule.h"

std::atomic<QImage*> g_pIconStrip{nullptr};
std::atomic<RulesMap*> g_pRulesMap{nullptr};
std::vector<std::string> g_RuleStrings;

iRule* RuleOfHead(const RHData& head) {
    // The range is tested before the cast because narrowing could land on another rule: 2^32 + 5
    // would become 5.
    if (head.RULE_ID < INT_MIN || head.RULE_ID > INT_MAX)
        return nullptr;
    return FindRule(static_cast<RuleGUIId>(head.RULE_ID));
}

iRule* FindRule(RuleGUIId id) {
    RulesMap* rules = g_pRulesMap.load();
    if (!rules)
        return nullptr;
    auto it = rules->find(id);
    return it != rules->end() ? it->second : nullptr;
}

void CollectRuleStrings() {
    g_RuleStrings.clear();
    RulesMap* rules = g_pRulesMap.load();
    if (!rules)
        return;
    for (const auto& [id, rule] : *rules) {
        if (!rule)
            continue;
        std::string text = rule->GenerateStr();
        if (!text.empty())
            g_RuleStrings.push_back(std::move(text));
    }
}

void CollectCellTemplates(std::vector<CellBaseTemplete*>& templates) {
    templates.clear();
    RulesMap* rules = g_pRulesMap.load();
    if (!rules)
        return;
    for (const auto& [id, rule] : *rules) {
        if (rule)
            rule->GetCellTempletes(templates);
    }
}

bool LoadRuleItemIcon(RuleItemData* item) {
    if (!item)
        return false;
    RHData head;
    if (!ReadStoredHead(item->key, head))
        return false;
    // Tested before the first write to the item, so a head whose rule is not loaded changes none
    // of its fields.
    if (!RuleOfHead(head))
        return false;
    item->flag = 0;
    item->name = head.RULE_NAME;
    // TX 2 with TXE 1 gives 2 * 256 + 1 = 513.
    item->type = head.TT.TX * 256 + head.TT.TXE;
    SetRuleItemIcons(item, head);
    return true;
}

void SetRuleItemIcons(RuleItemData* item, const RHData& head) {
    if (!item)
        return;
    iRule* rule = RuleOfHead(head);
    item->icon = rule ? rule->GetRuleIcon() : ICON_NONE;
    item->overlays.clear();
    const int tx = head.TT.TX;
    const int txe = head.TT.TXE;
    // Pairs without a branch, such as 0/0, 2/1 or 3/0, leave the overlays empty.
    if (tx == 0 && txe == 1)
        item->overlays.push_back(ICON_MARK_FILL_DIGITS);
    else if (tx == 1 && txe == 0)
        item->overlays.push_back(ICON_MARK_COLUMN);
    else if (tx == 1 && txe == 1)
        item->overlays.push_back(ICON_MARK_COLUMN_FILL);
    else if (tx == 2 && txe == 0)
        item->overlays.push_back(head.TT.ES == L"X" ? ICON_MARK_EQUATION : ICON_MARK_FILL_UNKNOWN);
}
