/*
 * Writes a positive rational row into a tree node and reads it back. Both directions reach the
 * intermediate ranges through the kMids table, which ties a child name to a range and its flag.
 * Generate checks the ranges before it touches the node, and Load fills a copy that replaces the
 * row only at the end.
 */
#include "rulerows/lumdar_rows/ZYLSCoreRow.h"

#include <climits>
#include <cstdlib>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/NumErrors.h"

namespace {

// The intermediate ranges in node order ("DL" and "DR" come between them).
struct MidSlot {
    const char* key;
    ZSRange ZYLSCoreRow::*range;
    bool ZYLSCoreRow::*flag;
};
// Generate picks these entries by index to put "DL" and "DR" between them, so their order fixes
// the order of the children.
constexpr MidSlot kMids[] = {
    {"ML", &ZYLSCoreRow::ML, &ZYLSCoreRow::ML_A},
    {"MR", &ZYLSCoreRow::MR, &ZYLSCoreRow::MR_A},
    {"MV", &ZYLSCoreRow::MV, &ZYLSCoreRow::MV_A},
};

// In a valid range m_from is not above m_to, so one test at each end covers both bounds.
bool Storable(const ZSRange& range) {
    return range.IsValid() && range.m_from >= INT_MIN && range.m_to <= INT_MAX;
}

// A decimal text read the way atoi reads it, held at the 64-bit limits.
long long ReadDecimal(const std::string& text) {
    // A text that does not start with a number, or an empty one, gives 0.
    return std::strtoll(text.c_str(), nullptr, 10);
}

void SaveMid(serialize_utf8* node, const ZYLSCoreRow& row, const MidSlot& slot) {
    node->remove_children(slot.key);
    const bool flag = row.*slot.flag;
    (row.*slot.range).Save(node->add_child(slot.key), &flag);
}

}  // namespace

void ZYLSCoreRow::Generate(serialize_utf8* node) const {
    if (!node)
        return;
    // The results can be ignored because an invalid YLSRange throws from IsValid itself; a ZSRange
    // answers false, which becomes a throw below.
    DL.IsValid();
    DR.IsValid();
    for (const MidSlot& slot : kMids) {
        if (!Storable(this->*slot.range))
            throw kZSRangeInvalid;
    }
    node->set_attr(node->get_name(), std::to_string(m_nOpe));
    node->remove_children("DL");
    DL.Save(node->add_child("DL"));
    SaveMid(node, *this, kMids[0]);
    node->remove_children("DR");
    DR.Save(node->add_child("DR"));
    SaveMid(node, *this, kMids[1]);
    SaveMid(node, *this, kMids[2]);
    node->set_attr_int("S", m_bEnabled ? m_nCount : -m_nCount);
}

bool ZYLSCoreRow::Load(serialize_utf8* node) {
    if (!node)
        return false;
    ZYLSCoreRow row(*this);
    const long long op = ReadDecimal(node->get_value());
    // Clamps instead of wrapping: 5000000000 becomes INT_MAX, not some smaller code.
    row.m_nOpe = op > INT_MAX ? INT_MAX : op < INT_MIN ? INT_MIN : static_cast<int>(op);
    if (serialize_utf8* child = node->find_child("DL"))
        row.DL.Load(child);
    if (serialize_utf8* child = node->find_child("DR"))
        row.DR.Load(child);
    for (const MidSlot& slot : kMids) {
        if (serialize_utf8* child = node->find_child(slot.key))
            (row.*slot.range).Load(child, &(row.*slot.flag));
    }
    const long long s = ReadDecimal(node->get_attr("S"));
    if (s > kMaxCount || s < -kMaxCount)
        return false;
    // s lies within -10 to 10 here, so the negation and the cast cannot overflow; "-3" gives a
    // disabled row of count 3.
    row.m_bEnabled = s >= 1;
    row.m_nCount = static_cast<int>(s >= 1 ? s : -s);
    *this = row;
    return true;
}
