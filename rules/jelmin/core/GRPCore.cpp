/*
 * Reads, writes and checks the rows of a group, and splits a wanted count into whole shares. Load
 * and ReadRowKeys accept a node by the same test, RowNodes, so they agree on which nodes are
 * groups. Load takes the rows out of the node as it reads them, while ReadRowKeys leaves the node
 * as it was.
 */
#include "rules/jelmin/core/GRPCore.h"

#include <memory>

#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

const wchar_t kDefaultName[] = L"\u89C4\u5219\u7EC4";  // 规则组
// 没有选中任何规则实例！
const wchar_t kNoneChecked[] =
    L"\u6CA1\u6709\u9009\u4E2D\u4EFB\u4F55\u89C4\u5219\u5B9E\u4F8B\uFF01";

// The node's "ROW" children when it is a group's "CORE" Load accepts (a refused core type is
// told as a diagnostic, check_sz); false otherwise.
bool RowNodes(const GRPCore& core, serialize_utf8* node, std::vector<serialize_utf8*>& rows) {
    return core.check_sz(node) && GroupRowNodes(node, rows) && rows.size() <= GRPCore::kMaxRows;
}

}  // namespace

GRPCore::GRPCore() : iCore(kCoreType) {
    m_RHData.RULE_ID = RULE_GROUP_COMBINER;
    m_RHData.RULE_NAME = kDefaultName;
}

void GRPCore::Generate(serialize_utf8* node) const {
    WriteGroupRows(node, m_Rows);
}

bool GRPCore::Load(serialize_utf8* node) {
    std::vector<serialize_utf8*> rows;
    // The node is tested in full before the old rows are cleared, which is why a refused node
    // leaves them untouched.
    if (!RowNodes(*this, node, rows))
        return false;
    m_Rows.clear();
    for (serialize_utf8* row : rows) {
        RHData head;
        if (ReadStoredHead(row->get_attr("RK"), head))
            m_Rows.push_back(head);
        // The key is read before this, since the unlinked child is deleted at the end of the pass.
        // The loop runs over a list collected beforehand, so removing children does not disturb
        // it.
        std::unique_ptr<serialize_utf8> gone(node->unlink_child(row));
    }
    return true;
}

std::vector<std::string> GRPCore::ReadRowKeys(serialize_utf8* node) {
    const GRPCore core;
    std::vector<serialize_utf8*> rows;
    std::vector<std::string> keys;
    if (!RowNodes(core, node, rows))
        return keys;
    for (serialize_utf8* row : rows)
        keys.push_back(row->get_attr("RK"));
    return keys;
}

bool GRPCore::ValidateRows() const {
    if (m_Rows.empty())
        return true;
    bool anyChecked = false;
    for (const RHData& row : m_Rows)
        anyChecked = anyChecked || row.V;
    // Unchecked rows get no sub-engine, so a group with none checked would have nothing to run.
    if (!anyChecked) {
        SendUserNotice(kNoneChecked);
        return false;
    }
    return CheckGenerateCount(m_RHData);
}

void GRPCore::TouchRowKeys(std::set<std::string>& keys) const {
    for (const RHData& row : m_Rows) {
        // Saving the head again is how its key is found, as a row keeps only the key of its "CORE"
        // text.
        for (const std::string& key : {row.COREMD6, SaveRHToMap(row)}) {
            if (key.empty())
                continue;
            CountTouchedKey(key);
            keys.insert(key);
        }
    }
}

std::vector<int> SplitCount(int total, int n) {
    std::vector<int> parts;
    if (n < 1)
        return parts;
    const double step = static_cast<double>(total) / n;
    long long before = 0, sum = 0;
    for (int i = 1; i <= n; ++i) {
        // Truncating the running total rather than each part spreads the remainder: 7 over 4 has a
        // step of 1.75 and totals 1, 3, 5, 7, so the parts are 1, 2, 2, 2.
        const long long c = static_cast<long long>(step * i);
        parts.push_back(static_cast<int>(c - before));
        sum += c - before;
        before = c;
    }
    // Rounding could leave the last total one short; adding the difference keeps the sum of the
    // parts equal to total.
    parts.back() += static_cast<int>(total - sum);
    return parts;
}
