/*
 * Gates a generation on the count in the rule head, which is loaded once so that the check and the
 * choice of notice work on the same number.
 */
#include "rulecommon/plugin/GenerateCount.h"

#include <string>

#include "foundation/records/RHData.h"
#include "rulecommon/plugin/PluginBus.h"

bool CheckGenerateCount(const RHData& head) {
    const int count = head.wanted.load();
    if (RHData::IsWantedAllowed(count))
        return true;
    if (count == 0)
        SendUserNotice(L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u4E3A0\uFF01");  // 出题数量不能为0！
    else  // 出题数量不能超过200道！
        SendUserNotice(L"\u51FA\u9898\u6570\u91CF\u4E0D\u80FD\u8D85\u8FC7" +
                       std::to_wstring(RHData::kMaxWanted) + L"\u9053\uFF01");
    return false;
}
