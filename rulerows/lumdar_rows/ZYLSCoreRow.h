#pragma once
// ZYLSCoreRow: one row of a positive rational rule: left operand, operation, right operand
// and value, each with the range of positive rational numbers it may take, and how many
// exercises of this row are wanted.
//
// The operands have a value range (YLSRange) and a range for their intermediate values
// (ZSRange) with a flag "默认限定": set, the intermediate values follow from the final value and
// the range is not used. The value has only the latter pair.
//
// Node form: the node's value is the operation code ("%ld"); the children "DL" (left range),
// "ML" (left intermediate range with its flag as "A"), "DR", "MR", "MV", in this order; "S"
// the count when the row is enabled, minus the count when it is not ("-3" a disabled row of
// count 3, "0" a disabled row of count 0).
#include "numkinds/YLSRange.h"
#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/gCmd.h"

class serialize_utf8;

class ZYLSCoreRow {
public:
    // The largest count a row may hold.
    static constexpr int kMaxCount = 10;

    // ＋, both operands integers 0 to 100, every intermediate range [0, 100] with its flag
    // set, count 1, enabled.
    ZYLSCoreRow() = default;
    virtual ~ZYLSCoreRow() = default;
    ZYLSCoreRow(const ZYLSCoreRow&) = default;
    ZYLSCoreRow& operator=(const ZYLSCoreRow&) = default;

    // Writes the row into the node (nothing for a null node). Throws the code of the first
    // range that cannot be stored (an invalid part in force, a bound outside the int range)
    // before anything is written.
    virtual void Generate(serialize_utf8* node) const;
    // Reads the row; a missing child leaves that range (and its flag) as it was, a missing
    // "S" reads as 0. False for a null node and for a count above 10 either way. Throws the
    // code of a range that is invalid. A refused or throwing load changes nothing.
    virtual bool Load(serialize_utf8* node);

    int m_nOpe = gCmd::kAdd;       // 16 ＋, 17 －, 256 ×, 257 ÷
    YLSRange DL{ZSRange(0, 100)};  // left operand
    ZSRange ML{0, 100};            // left intermediate values
    bool ML_A = true;              // "默认限定" of the left intermediate values
    YLSRange DR{ZSRange(0, 100)};  // right operand
    ZSRange MR{0, 100};
    bool MR_A = true;
    ZSRange MV{0, 100};  // value
    bool MV_A = true;
    int m_nCount = 1;  // "S"
    bool m_bEnabled = true;
};
