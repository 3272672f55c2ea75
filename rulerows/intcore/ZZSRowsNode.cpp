/*
 * Decides whether a set of operation rows can be stored or run, and stops at the first failure.
 * One pass over the enabled rows sums their counts and looks for a result range that meets the
 * final-result range. The checks after the loop rely on these totals, so they must stay behind it.
 */
#include "rulerows/intcore/ZZSRowsNode.h"

#include <algorithm>
#include <cstdint>

namespace {

// 请检查[结果]范围(应至少与一个运算结果取值有交集)
const wchar_t kResultUnmet[] =
    L"\u8BF7\u68C0\u67E5[\u7ED3\u679C]\u8303\u56F4(\u5E94\u81F3\u5C11\u4E0E\u4E00\u4E2A\u8FD0"
    L"\u7B97\u7ED3\u679C\u53D6\u503C\u6709\u4EA4\u96C6)";

// Whether two ranges share a value; an invalid range shares none.
bool Overlap(const ZSRange& a, const ZSRange& b) {
    return a.IsValid() && b.IsValid() && std::max(a.m_from, b.m_from) <= std::min(a.m_to, b.m_to);
}

}  // namespace

bool CheckZZSRows(const std::vector<ZZSCoreRow>& rows, std::size_t maxRows, const Bracket& bracket,
                  int steps, int maxSteps, const ZSRange& result, ZZSResultReach reach) {
    // What would not load back is refused first.
    if (!ZZSCoreRow::CheckRowsStorable(rows, maxRows))
        return false;
    int64_t rowSteps = 0;
    int enabled = 0;
    bool resultMet = false;
    for (const ZZSCoreRow& row : rows) {
        if (!row.m_bEnabled)
            continue;
        rowSteps += row.m_nCount;
        ++enabled;
        // A row with MV_A set counts as a match without a comparison of ranges.
        if (row.MV_A || (!resultMet && Overlap(result, row.MV)))
            resultMet = true;
        if (!row.Check())
            return false;
    }
    if (!bracket.Check(steps))
        return false;
    // The step count is the lower bound and the summed counts the upper one: 5 steps over rows
    // with counts 2 and 2 give 5 to 4, which is refused.
    if (!ZSRange::CheckZSRange(ZSRange(steps, rowSteps), kZZSStepsLabel))
        return false;
    if (!ZZSCoreRow::IsStorable(result)) {
        NoticeZZSRange(kZZSResultLabel);
        return false;
    }
    if (!ZSRange::CheckZSRange(result, kZZSResultLabel))
        return false;
    const bool needed = reach == ZZSResultReach::kWithSteps ? steps > 0 : enabled > 0;
    if (needed && !resultMet) {
        SendUserNotice(kResultUnmet);
        return false;
    }
    if (steps > maxSteps) {
        SendUserNotice(kZZSTooManySteps);
        return false;
    }
    return true;
}
