/*
 * Saves the comparison record to its tree node and reads it back, all or nothing in both
 * directions. Saving first runs against scratch nodes, so a bad range throws before the real node
 * is touched. Loading fills copies of the options and of both sides and assigns them only after
 * the last one is accepted. Both ways of loading a side go through ReadSide, whose caller then
 * removes the rows from the node.
 */
#include "rules/yestra/core/ZZSBiCore.h"

#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/plugin/GenerateCount.h"
#include "rulecommon/plugin/PluginBus.h"
#include "rulerows/intcore/ZZSRowsNode.h"

namespace {

// 整数比较大小
const wchar_t kDefaultName[] = L"\u6574\u6570\u6BD4\u8F83\u5927\u5C0F";
// A side's load, which leaves the node as it is: the rows are taken out of the node only once
// the whole record is accepted.
bool ReadSide(ZZSBiSide& side, serialize_utf8* node) {
    if (!node)
        return false;
    const std::string name = node->get_name();
    if (name != "LCORE" && name != "RCORE")
        return false;
    if (!LoadZZSRows(side, node, ZZSBiSide::kMaxRows, ZZSBiSide::kMaxSteps))
        return false;
    // The node's name decides which side this becomes, and the flag changes only once the rows are
    // accepted.
    side.m_bLeft = name == "LCORE";
    return true;
}

}  // namespace

// ---- ZZSBiAd

void ZZSBiAd::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    if (!ZZSCoreRow::IsStorable(m_SmallRange) || !ZZSCoreRow::IsStorable(m_BigRange))
        throw kZSRangeInvalid;
    node->set_attr_w("EREPLACE", m_strReplace);
    node->set_attr_int("CHECKSMALL", m_bSmall ? 1 : 0);
    node->set_attr_int("CHECKEQUAL", m_bEqual ? 1 : 0);
    node->set_attr_int("CHECKBIG", m_bBig ? 1 : 0);
    // Earlier range children are dropped first, so saving twice into one node does not leave two
    // of each.
    node->remove_children("SMALLRANGE");
    node->remove_children("BIGRANGE");
    m_SmallRange.Save(node->add_child("SMALLRANGE"));
    m_BigRange.Save(node->add_child("BIGRANGE"));
    node->set_attr_int("BDISCALCRESULT", m_bDisCalcResult ? 1 : 0);
}

bool ZZSBiAd::Load(serialize_utf8* node) {
    if (!node)
        return false;
    // The copies start from the current ranges, which is how a missing child keeps its range.
    ZSRange small(m_SmallRange), big(m_BigRange);
    small.Load(node->find_child("SMALLRANGE"));  // throws before anything changes
    big.Load(node->find_child("BIGRANGE"));
    std::wstring marker = node->get_attr_w("EREPLACE");
    m_strReplace = marker.empty() ? std::wstring(kDefaultMarker) : marker;
    m_bSmall = node->get_attr_int("CHECKSMALL") > 0;
    m_bEqual = node->get_attr_int("CHECKEQUAL") > 0;
    m_bBig = node->get_attr_int("CHECKBIG") > 0;
    m_SmallRange = small;
    m_BigRange = big;
    m_bDisCalcResult = node->get_attr_int("BDISCALCRESULT") > 0;
    return true;
}

// ---- ZZSBiSide

void ZZSBiSide::Generate(serialize_utf8* node) const {
    if (!node || node->get_name() != NodeName())
        return;
    GenerateZZSRows(*this, node);
}

bool ZZSBiSide::Load(serialize_utf8* node) {
    if (!ReadSide(*this, node))
        return false;
    node->remove_children("ROW");
    return true;
}

bool ZZSBiSide::Check() const {
    return CheckZZSRows(*this, kMaxRows, kMaxSteps, ZZSResultReach::kWithEnabledRows);
}

// ---- ZZSBiCore

ZZSBiCore::ZZSBiCore() : iCore(kCoreType) {
    m_RHData.RULE_NAME = kDefaultName;
}

void ZZSBiCore::Generate(serialize_utf8* node) const {
    if (!node || node->get_name() != "CORE")
        return;
    // Every range is checked before anything is written.
    {
        // The scratch side nodes need the sides' own names, because a side ignores a node of
        // another name and its ranges would then go unchecked.
        serialize_utf8 probe("ADVANCE");
        m_Ad.Generate(&probe);
        serialize_utf8 left(m_Left.NodeName()), right(m_Right.NodeName());
        m_Left.Generate(&left);
        m_Right.Generate(&right);
    }
    node->set_attr(node->get_name(), std::to_string(m_CoreType));
    node->remove_children("ADVANCE");
    node->remove_children("LCORE");
    node->remove_children("RCORE");
    m_Ad.Generate(node->add_child("ADVANCE"));
    m_Left.Generate(node->add_child(m_Left.NodeName()));
    m_Right.Generate(node->add_child(m_Right.NodeName()));
}

bool ZZSBiCore::Load(serialize_utf8* node) {
    if (!check_sz(node))
        return false;
    serialize_utf8* advance = node->find_child("ADVANCE");
    serialize_utf8* left = node->find_child("LCORE");
    serialize_utf8* right = node->find_child("RCORE");
    if (!advance || !left || !right)
        return false;
    ZZSBiAd ad(m_Ad);
    try {
        ad.Load(advance);
    } catch (int) {
        // Only the copy was being filled, so m_Ad still holds the earlier options here.
        NoticeZZSRange(L"\u5DEE\u503C");  // 请检查差值范围
        return false;
    }
    ZZSBiSide l(m_Left), r(m_Right);
    // Both sides must be accepted before either node loses its rows; otherwise a refused right
    // side would leave the left node already emptied.
    if (!ReadSide(l, left) || !ReadSide(r, right))
        return false;
    left->remove_children("ROW");
    right->remove_children("ROW");
    m_Ad = ad;
    m_Left = l;
    m_Right = r;
    return true;
}

bool ZZSBiCore::Check() const {
    // The chain stops at the first failure, so a bad left side does not bring further notices from
    // the later checks.
    return m_Left.Check() && m_Right.Check() && CheckGenerateCount(m_RHData);
}
