/*
 * Stores, loads, checks and applies the ranges of operation rows. One table ties the five ranges
 * to their node keys and flags, and writing, reading, the limit test and the final-range step all
 * loop over it, so they agree on keys and order. LoadRows runs Load on every ROW child and turns a
 * refusal or a thrown range error into a notice with the row's number; CheckRowsStorable applies
 * the same limits to rows held in memory. Check is a separate test of whether operand and result
 * ranges can meet. FollowFinalRange overwrites bounds in place, so the row's own bounds are gone
 * afterwards.
 */
#include "rulerows/intcore/ZZSCoreRow.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

// The five ranges in node order.
struct RangeSlot {
    const char* key;
    ZSRange ZZSCoreRow::*range;
    bool ZZSCoreRow::*flag;
};
// Generate adds the children in this order, so reordering the entries changes the written node.
// Load finds them by key and does not depend on it.
constexpr RangeSlot kSlots[] = {
    {"DL", &ZZSCoreRow::DL, &ZZSCoreRow::DL_A}, {"ML", &ZZSCoreRow::ML, &ZZSCoreRow::ML_A},
    {"DR", &ZZSCoreRow::DR, &ZZSCoreRow::DR_A}, {"MR", &ZZSCoreRow::MR, &ZZSCoreRow::MR_A},
    {"MV", &ZZSCoreRow::MV, &ZZSCoreRow::MV_A},
};

// The labels of an operation's ranges in the notices, and of its two cross tests.
struct OpLabels {
    int op;
    const wchar_t* left;
    const wchar_t* right;
    const wchar_t* result;
    // The cross tests bound the result for ＋ and ×, but the left operand for － and ÷, so these two
    // labels name a different number depending on the operation.
    const wchar_t* leastResult;
    const wchar_t* greatestResult;
};
constexpr OpLabels kLabels[] = {
    {gCmd::kAdd,
     L"[\u52A0\u6CD5]-\u88AB\u52A0\u6570",    // [加法]-被加数
     L"[\u52A0\u6CD5]-\u52A0\u6570",          // [加法]-加数
     L"[\u52A0\u6CD5]-\u548C",                // [加法]-和
     L"[\u52A0\u6CD5-\u548C(\u6700\u5C0F)",   // [加法-和(最小)
     L"[\u52A0\u6CD5-\u548C(\u6700\u5927)"},  // [加法-和(最大)
    {gCmd::kSub,
     L"[\u51CF\u6CD5]-\u88AB\u51CF\u6570",                 // [减法]-被减数
     L"[\u51CF\u6CD5]-\u51CF\u6570",                       // [减法]-减数
     L"[\u51CF\u6CD5]-\u5DEE",                             // [减法]-差
     L"[\u51CF\u6CD5]-\u88AB\u51CF\u6570(\u6700\u5C0F)",   // [减法]-被减数(最小)
     L"[\u51CF\u6CD5]-\u88AB\u51CF\u6570(\u6700\u5927)"},  // [减法]-被减数(最大)
    {gCmd::kMul,
     L"[\u4E58\u6CD5]-\u88AB\u4E58\u6570",     // [乘法]-被乘数
     L"[\u4E58\u6CD5]-\u4E58\u6570",           // [乘法]-乘数
     L"[\u4E58\u6CD5]-\u79EF",                 // [乘法]-积
     L"[\u4E58\u6CD5]-\u79EF(\u6700\u5C0F)",   // [乘法]-积(最小)
     L"[\u4E58\u6CD5]-\u79EF(\u6700\u5927)"},  // [乘法]-积(最大)
    {gCmd::kDiv,
     L"[\u9664\u6CD5]-\u88AB\u9664\u6570",                 // [除法]-被除数
     L"[\u9664\u6CD5]-\u9664\u6570",                       // [除法]-除数
     L"[\u9664\u6CD5]-\u5546",                             // [除法]-商
     L"[\u9664\u6CD5]-\u88AB\u9664\u6570(\u6700\u5C0F)",   // [除法]-被除数(最小)
     L"[\u9664\u6CD5]-\u88AB\u9664\u6570(\u6700\u5927)"},  // [除法]-被除数(最大)
};

const wchar_t kTooManyRows[] = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";  // 太多运算规则！
const wchar_t kDivisorZero[] = L"\u9664\u6570\u4E0D\u5E94\u8BE5\u7B49\u4E8E0";  // 除数不应该等于0

// "第%d条运算规则的取值范围无效！"
void NoticeBadRange(size_t row) {
    SendUserNotice(
        L"\u7B2C" + std::to_wstring(row) +
        L"\u6761\u8FD0\u7B97\u89C4\u5219\u7684\u53D6\u503C\u8303\u56F4\u65E0\u6548\uFF01");
}

// "第%d条运算规则的候选步数不应该超过10步！"
void NoticeBadCount(size_t row) {
    SendUserNotice(L"\u7B2C" + std::to_wstring(row) +
                   L"\u6761\u8FD0\u7B97\u89C4\u5219\u7684\u5019\u9009\u6B65\u6570\u4E0D\u5E94"
                   L"\u8BE5\u8D85\u8FC710\u6B65\uFF01");
}

// A decimal text read the way atoi reads it (leading digits count, none is 0), held at the
// 64-bit limits.
long long ReadDecimal(const std::string& text) {
    return std::strtoll(text.c_str(), nullptr, 10);
}

}  // namespace

bool ZZSCoreRow::IsStorable(const ZSRange& range) {
    return range.IsValid() && range.m_from >= INT_MIN && range.m_to <= INT_MAX;
}

ZZSCoreRow ZZSCoreRow::Added(int op) {
    ZZSCoreRow row;
    row.m_nOpe = op;
    row.m_nCount = 1;
    row.m_bEnabled = false;
    // Only the stored lower bounds change here. The flags stay set, so FollowFinalRange later
    // replaces these ranges and has to raise a lower bound of 0 again.
    if (op == gCmd::kDiv) {
        row.DR = ZSRange(1, row.DR.m_to);
        row.MR = ZSRange(1, row.MR.m_to);
    }
    return row;
}

void ZZSCoreRow::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // All five ranges are tested before the first write; testing inside the writing loop could
    // leave a node half rewritten when the throw comes.
    for (const RangeSlot& slot : kSlots) {
        if (!IsStorable(this->*slot.range))
            throw kZSRangeInvalid;
    }
    node->set_attr(node->get_name(), std::to_string(m_nOpe));
    for (const RangeSlot& slot : kSlots) {
        // Old children of this key go first, so generating twice into one node does not pile up
        // duplicates.
        node->remove_children(slot.key);
        const bool flag = this->*slot.flag;
        (this->*slot.range).Save(node->add_child(slot.key), &flag);
    }
    // The sign carries the enabled state, so a count of 0 cannot carry it: an enabled row with
    // count 0 is written as 0 and loads back disabled.
    node->set_attr_int("S", m_bEnabled ? m_nCount : -m_nCount);
}

bool ZZSCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Reading goes into a copy of this row. Missing children thus keep the present values, and a
    // throw or a refused count leaves the row itself untouched.
    ZZSCoreRow row(*this);
    const long long op = ReadDecimal(node->get_value());
    // A code beyond the int range is held at its nearest limit instead of being cut to its low
    // bits, which could turn it into a valid operation code.
    row.m_nOpe = op > INT_MAX ? INT_MAX : op < INT_MIN ? INT_MIN : static_cast<int>(op);
    for (const RangeSlot& slot : kSlots) {
        if (serialize_utf8* child = node->find_child(slot.key))
            (row.*slot.range).Load(child, &(row.*slot.flag));
    }
    const long long s = ReadDecimal(node->get_attr("S"));
    // This test comes before the narrowing and the negation below, so both meet values from -10 to
    // 10 only. With S = -3 the row becomes disabled with count 3.
    if (s > kMaxCount || s < -kMaxCount)
        return false;
    row.m_bEnabled = s >= 1;
    row.m_nCount = static_cast<int>(s >= 1 ? s : -s);
    *this = row;
    return true;
}

bool ZZSCoreRow::Check() const {
    const OpLabels* labels = nullptr;
    for (const OpLabels& l : kLabels) {
        if (l.op == m_nOpe)
            labels = &l;
    }
    if (!labels)
        return true;

    // The tests stop at the first failure, so one bad row gives one notice. A range that follows
    // the final-result range is still tested on its own stored bounds.
    if (!ZSRange::CheckZSRange(DL, labels->left) || !ZSRange::CheckZSRange(DR, labels->right) ||
        !ZSRange::CheckZSRange(ML, labels->left) || !ZSRange::CheckZSRange(MR, labels->right) ||
        !ZSRange::CheckZSRange(MV, labels->result))
        return false;

    if (!MV_A && !ML_A && !MR_A) {
        // Every range is valid and at least 0 here, so the sum or product of two ranges runs
        // from the sum or product of their lower bounds to that of their upper bounds.
        const bool additive = m_nOpe == gCmd::kAdd || m_nOpe == gCmd::kSub;
        auto combine = [additive](const ZSRange& a, const ZSRange& b) {
            return additive ? ZSRange::Add(a, b) : ZSRange::Mul(a, b);
        };
        ZSRange least, greatest;
        if (m_nOpe == gCmd::kAdd || m_nOpe == gCmd::kMul) {
            // The smallest result must be reachable from the largest operands, the largest
            // from the smallest.
            const ZSRange reach = combine(DL, DR);
            // Each pair is built so that it is inverted exactly when the ranges cannot meet. For ＋
            // with DL and DR both [0, 10] and MV [30, 40], reach is [0, 20] and least becomes [30,
            // 20], which fails; greatest is [0, 40] and would pass.
            least = ZSRange(MV.m_from, reach.m_to);
            greatest = ZSRange(reach.m_from, MV.m_to);
        } else {
            // The same for the dividend (minuend): result and divisor give its bounds.
            const ZSRange reach = combine(MV, DR);
            // For － with MV [5, 10], DR [1, 4] and DL [20, 30], reach is [6, 14], so least is [20,
            // 14] and the row fails: no difference and subtrahend add up to 20.
            least = ZSRange(DL.m_from, reach.m_to);
            greatest = ZSRange(reach.m_from, DL.m_to);
        }
        if (!ZSRange::CheckZSRange(least, labels->leastResult) ||
            !ZSRange::CheckZSRange(greatest, labels->greatestResult))
            return false;
    }

    // This stands outside the cross tests, so it also applies when they were skipped because a
    // range follows the final result.
    if (m_nOpe == gCmd::kDiv && DR.m_from == 0) {
        SendUserNotice(kDivisorZero);
        return false;
    }
    return true;
}

bool ZZSCoreRow::LoadRows(serialize_utf8* node, std::vector<ZZSCoreRow>& rows, size_t maxRows) {
    if (!node)
        return false;
    std::vector<ZZSCoreRow> loaded;
    for (serialize_utf8* child : node->children()) {
        if (child->get_name() != "ROW")
            continue;
        // The limit is tested before the row is read, so a surplus row gives this notice even if
        // its own content is bad. Children with other names do not count.
        if (loaded.size() >= maxRows) {
            SendUserNotice(kTooManyRows);
            return false;
        }
        ZZSCoreRow row;
        try {
            if (!row.Load(child)) {
                NoticeBadCount(loaded.size() + 1);
                return false;
            }
        } catch (int) {
            // Row numbers in the notices start at 1 and count ROW children only; the row that
            // failed is not yet in the list, hence the + 1.
            NoticeBadRange(loaded.size() + 1);
            return false;
        }
        loaded.push_back(row);
    }
    // The caller's rows are replaced only here, after every row has loaded.
    rows = std::move(loaded);
    return true;
}

bool ZZSCoreRow::CheckRowsStorable(const std::vector<ZZSCoreRow>& rows, size_t maxRows) {
    if (rows.size() > maxRows) {
        SendUserNotice(kTooManyRows);
        return false;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        for (const RangeSlot& slot : kSlots) {
            if (!IsStorable(rows[i].*slot.range)) {
                NoticeBadRange(i + 1);
                return false;
            }
        }
        // A negative count is refused as well, because its sign in S would be read as the enabled
        // state.
        if (rows[i].m_nCount < 0 || rows[i].m_nCount > kMaxCount) {
            NoticeBadCount(i + 1);
            return false;
        }
    }
    return true;
}

void ZZSCoreRow::FollowFinalRange(const ZSRange& finalRange) {
    for (const RangeSlot& slot : kSlots) {
        if (this->*slot.flag)
            this->*slot.range = finalRange;
    }
    // This must follow the copying above, which can bring a 0 back into the divisor ranges: a
    // final range [0, 100] gives [1, 100] here. Divisor ranges that kept their own bounds are
    // raised too.
    if (m_nOpe == gCmd::kDiv) {
        for (ZSRange* divisor : {&DR, &MR}) {
            if (divisor->m_from == 0)
                divisor->m_from = 1;
        }
    }
}
