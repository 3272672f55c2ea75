/*
 * Sets up, writes, reads and checks the settings record of the integer rule. The work on rows and
 * ranges is left to shared row functions, called here with this rule's limits; added to it are the
 * core type, the problem count and the limits of the column and fill-in forms. Load and Check pass
 * the same row and step limits, so the two agree on what a record may hold.
 */
#include "rules/kaldur/core/ZZSCore.h"

#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulecommon/plugin/gCmd.h"
#include "rulerows/intcore/ZZSRowsNode.h"

namespace {

// 整数四则运算
const wchar_t kDefaultName[] = L"\u6574\u6570\u56DB\u5219\u8FD0\u7B97";
// 列竖式题目不能 > 2步运算！
const wchar_t kColumnSteps[] =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u4E0D\u80FD > 2\u6B65\u8FD0\u7B97\uFF01";
// 列竖式题目不能有括号！
const wchar_t kColumnBrackets[] =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u4E0D\u80FD\u6709\u62EC\u53F7\uFF01";
// 列竖式题目含有 除法运算 只能是 单步运算！
const wchar_t kColumnDivision[] =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u542B\u6709 \u9664\u6CD5\u8FD0\u7B97 \u53EA\u80FD\u662F "
    L"\u5355\u6B65\u8FD0\u7B97\uFF01";
// 列竖式题目含有 乘法运算 不能跟加法或减法混合！
const wchar_t kColumnMixed[] =
    L"\u5217\u7AD6\u5F0F\u9898\u76EE\u542B\u6709 \u4E58\u6CD5\u8FD0\u7B97 \u4E0D\u80FD\u8DDF"
    L"\u52A0\u6CD5\u6216\u51CF\u6CD5\u6DF7\u5408\uFF01";
// 填数字题目不能 > 3步运算！
const wchar_t kFillSteps[] =
    L"\u586B\u6570\u5B57\u9898\u76EE\u4E0D\u80FD > 3\u6B65\u8FD0\u7B97\uFF01";

}  // namespace

ZZSCore::ZZSCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
    m_RHData.TT.m_offer = TiTypeOffer{true, true, true, true};
    m_YouHua.m_mask = kYouHuaMask;
}

void ZZSCore::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    GenerateZZSRows(*this, node);  // throws before anything is written
    // The node's own name serves as the attribute name, so a node called "CORE" gets the pair
    // "CORE" = "1042".
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
}

bool ZZSCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    return LoadZZSRows(*this, node, kMaxRows, kMaxSteps);
}

bool ZZSCore::Check() const {
    // The shared checks run first, so the form limits below deal with rows and steps already in
    // range.
    if (!CheckZZSRows(*this, kMaxRows, kMaxSteps, ZZSResultReach::kWithSteps))
        return false;
    if (!CheckGenerateCount(m_RHData))
        return false;

    const TiType& type = m_RHData.TT;
    if (type.TX == 1) {
        if (m_nStep >= 3) {
            SendUserNotice(kColumnSteps);
            return false;
        }
        if (m_Bracket.m_small + m_Bracket.m_middle + m_Bracket.m_large >= 1) {
            SendUserNotice(kColumnBrackets);
            return false;
        }
        // Operations can only combine from 2 steps on, and 3 or more were refused above, so the
        // mixing rules matter at exactly 2.
        if (m_nStep == 2) {
            bool division = false, multiplication = false, additive = false;
            for (const ZZSCoreRow& row : m_vecRows) {
                // A switched-off division row does not bar a column rule of 2 steps.
                if (!row.m_bEnabled)
                    continue;
                division |= row.m_nOpe == gCmd::kDiv;
                multiplication |= row.m_nOpe == gCmd::kMul;
                additive |= row.m_nOpe == gCmd::kAdd || row.m_nOpe == gCmd::kSub;
            }
            // What counts is which rows are enabled, not what would be drawn: one enabled division
            // row refuses 2 steps even if another row could supply both.
            if (division) {
                SendUserNotice(kColumnDivision);
                return false;
            }
            if (multiplication && additive) {
                SendUserNotice(kColumnMixed);
                return false;
            }
        }
    }
    // Tested for every TX; the column form has already been held to 2 steps.
    if (type.TXE == 1 && m_nStep >= 4) {
        SendUserNotice(kFillSteps);
        return false;
    }
    return true;
}
