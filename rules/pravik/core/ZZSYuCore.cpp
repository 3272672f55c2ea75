/*
 * Keeps the rows of the remainder rule and moves them between memory and a rule node. A row holds
 * ranges for dividend, divisor, quotient and remainder, and a flag that selects it. Load takes
 * over a record only when all of it can be read, and Generate writes nothing until every range has
 * proved storable. Check then tests whether the ranges of the selected rows can meet in dividend =
 * quotient × divisor + remainder.
 */
#include "rules/pravik/core/ZZSYuCore.h"

#include <cstdint>
#include <string>
#include <utility>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"

namespace {

// 有余数的除法
const wchar_t kDefaultName[] = L"\u6709\u4F59\u6570\u7684\u9664\u6CD5";
const wchar_t kTooManyRows[] = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";  // 太多运算规则！
const wchar_t kDivisorZero[] = L"\u9664\u6570\u4E0D\u5E94\u8BE5\u7B49\u4E8E0";  // 除数不应该等于0
const wchar_t kDividend[] = L"\u88AB\u9664\u6570";                              // 被除数
const wchar_t kDivisor[] = L"\u9664\u6570";                                     // 除数
const wchar_t kQuotient[] = L"\u5546";                                          // 商
const wchar_t kRemainder[] = L"\u4F59\u6570";                                   // 余数
const wchar_t kRemainderMax[] = L"\u4F59\u6570(\u6700\u5927)";                  // 余数(最大)
const wchar_t kDividendMin[] = L"\u88AB\u9664\u6570(\u6700\u5C0F)";             // 被除数(最小)
const wchar_t kDividendMax[] = L"\u88AB\u9664\u6570(\u6700\u5927)";             // 被除数(最大)

// Pairs each range's child name in a ROW with the label shown to the user when that range does not
// load.
const std::pair<const char*, const wchar_t*> kRangeLabels[] = {
    {"L", kDividend}, {"R", kDivisor}, {"V", kQuotient}, {"Y", kRemainder}};

// The bounds are compared as 64-bit values, but only those that fit a 32-bit int may be written.
bool Storable(const ZSRange& r) {
    return r.IsValid() && r.m_from >= INT32_MIN && r.m_to <= INT32_MAX;
}

// "请检查" + label + "范围" for a range with from > to or from < 0.
bool CheckRange(int64_t from, int64_t to, const wchar_t* label) {
    return ZSRange::CheckZSRange(ZSRange(from, to), label);
}

}  // namespace

// ---- ZZSYuCoreRow

void ZZSYuCoreRow::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // All four ranges are tested before the first child is added, so a throw leaves the node
    // without a half-written row.
    for (const ZSRange* r : {&L, &R, &V, &Y}) {
        if (!Storable(*r))
            throw kZSRangeInvalid;
    }
    L.Save(node->add_child("L"));
    R.Save(node->add_child("R"));
    V.Save(node->add_child("V"));
    Y.Save(node->add_child("Y"));
    node->set_attr_int("VD", VD ? 1 : 0);
}

bool ZZSYuCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // Works on a copy, so a range that throws leaves this row as it was. A range whose child is
    // absent keeps its present value.
    ZZSYuCoreRow row(*this);
    const char* keys[] = {"L", "R", "V", "Y"};
    ZSRange* ranges[] = {&row.L, &row.R, &row.V, &row.Y};
    for (int i = 0; i < 4; ++i) {
        if (serialize_utf8* child = node->find_child(keys[i]))
            ranges[i]->Load(child);  // throws for an inverted range or one beyond int
    }
    row.VD = node->get_attr_int("VD") > 0;
    *this = row;
    return true;
}

// ---- ZZSYuCore

ZZSYuCore::ZZSYuCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
    m_RHData.TT.m_offer = TiTypeOffer{true, true, true, true};
}

void ZZSYuCore::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // Tested for all rows ahead of the removals below; otherwise a bad later row would throw after
    // the node had lost its old rows.
    for (const ZZSYuCoreRow& row : m_vecRows) {
        for (const ZSRange* r : {&row.L, &row.R, &row.V, &row.Y}) {
            if (!Storable(*r))
                throw kZSRangeInvalid;
        }
    }
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
    // Old children go first, so generating twice into one node does not double the rows.
    node->remove_children("ROW");
    node->remove_children("ADVANCE");
    for (const ZZSYuCoreRow& row : m_vecRows)
        row.Generate(node->add_child("ROW"));
    node->add_child("ADVANCE")->set_attr_w("YUREPLACE", m_strYuReplace);
}

bool ZZSYuCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    serialize_utf8* advance = node->find_child("ADVANCE");
    if (!advance)
        return false;
    // Rows gather here, and the members stay unchanged on every refusal below.
    std::vector<ZZSYuCoreRow> rows;
    for (serialize_utf8* child : node->children()) {
        if (child->get_name() != "ROW")
            continue;
        // Tested before adding: exactly kMaxRows rows load, and one more refuses the whole record.
        if (rows.size() >= kMaxRows) {
            SendUserNotice(kTooManyRows);
            return false;
        }
        // A range that does not load is named to the user as the check names it.
        for (auto [key, label] : kRangeLabels) {
            serialize_utf8* range = child->find_child(key);
            // The trial load shows which range fails, which row.Load alone could not tell, as its
            // exception carries no label.
            ZSRange probe;
            try {
                if (range)
                    probe.Load(range);
            } catch (int) {
                SendUserNotice(L"\u8BF7\u68C0\u67E5" + std::wstring(label) + L"\u8303\u56F4");
                return false;
            }
        }
        ZZSYuCoreRow row;
        row.Load(child);
        rows.push_back(row);
    }
    std::wstring fill = advance->get_attr_w("YUREPLACE");
    node->remove_children("ROW");  // read rows leave the node once the record is accepted
    m_vecRows = std::move(rows);
    // An absent or empty fill text becomes the default one.
    m_strYuReplace = fill.empty() ? kDefaultFill : fill;
    return true;
}

// The last selected row wins if several are flagged, and null means none is. The pointer refers
// into m_vecRows, so a later successful Load makes it stale.
const ZZSYuCoreRow* ZZSYuCore::SelectedRow() const {
    const ZZSYuCoreRow* selected = nullptr;
    for (const ZZSYuCoreRow& row : m_vecRows) {
        if (row.VD)
            selected = &row;
    }
    return selected;
}

bool ZZSYuCore::Check() const {
    for (const ZZSYuCoreRow& row : m_vecRows) {
        // Unselected rows may hold ranges that do not fit together; every selected row is tested,
        // not just the one SelectedRow returns.
        if (!row.VD)
            continue;
        if (!ZSRange::CheckZSRange(row.L, kDividend) || !ZSRange::CheckZSRange(row.R, kDivisor) ||
            !ZSRange::CheckZSRange(row.V, kQuotient) || !ZSRange::CheckZSRange(row.Y, kRemainder))
            return false;
        // The two bounds form a range of their own, so a remainder from 10 with a divisor up to 9
        // is inverted and refused.
        if (!CheckRange(row.Y.m_from, row.R.m_to, kRemainderMax))
            return false;
        // 64-bit: ranges within the int range cannot overflow here.
        if (!CheckRange(row.L.m_from, row.V.m_to * row.R.m_to + row.Y.m_to, kDividendMin))
            return false;
        // The least dividend the other ranges allow must not pass the dividend's upper bound:
        // quotient from 2, divisor from 3 and remainder from 1 give 7, so a dividend up to 6 is
        // refused.
        if (!CheckRange(row.V.m_from * row.R.m_from + row.Y.m_from, row.L.m_to, kDividendMax))
            return false;
        // A range starting at 0 passes the range checks above, so a zero divisor needs this test
        // of its own.
        if (row.R.m_from == 0) {
            SendUserNotice(kDivisorZero);
            return false;
        }
    }
    return CheckGenerateCount(m_RHData);
}
