#pragma once
// ZZSCoreRow: one operation row of an integer rule. A row admits one of ＋, －, × and ÷ into
// the generated problems and bounds the numbers around it: the left operand (DL when it is a
// plain number, ML when it is a subexpression), the right operand (DR, MR) and the result
// (MV). Each range has a flag A: the range follows the rule's final-result range instead of
// its own bounds. The count says how many operations of this row a problem may hold.
//
// Node form (a child "ROW" of the settings node): the node's value is the operation code
// ("%ld"); the children "DL", "ML", "DR", "MR", "MV", in this order, each a ZSRange with its
// flag ("F", "T", "FT", "A"); the pair "S" = the count when the row is enabled, minus the
// count when it is not (so "-3" is a disabled row of count 3, and "0" a disabled row of count
// 0). A stored row keeps its bounds within the int range and its count within 0 to 10.
//
// Notices go to the user as MSG_NOTICE_TEXT; nothing here throws except where stated.
#include <cstddef>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/gCmd.h"

class serialize_utf8;

class ZZSCoreRow {
public:
    // The largest count a row may store.
    static constexpr int kMaxCount = 10;

    // ＋, every range [0, 100] following the final-result range, count 1, enabled.
    ZZSCoreRow() = default;
    virtual ~ZZSCoreRow() = default;
    ZZSCoreRow(const ZZSCoreRow&) = default;
    ZZSCoreRow& operator=(const ZZSCoreRow&) = default;

    // Writes the row into the node (nothing for a null node). Throws kZSRangeInvalid, before
    // anything is written, when a range is invalid or leaves the int range.
    virtual void Generate(serialize_utf8* node) const;
    // Reads the row from the node; a missing child leaves that range and its flag as they
    // were, a missing "S" reads as 0. False for a null node and for a count above 10 (a
    // negative "S" below -10 included). Throws kZSRangeInvalid for a range that is inverted
    // or leaves the int range. A refused or throwing load changes nothing.
    virtual bool Load(serialize_utf8* node);

    // The row check: each range valid with a lower bound of at least 0, then (unless MV, ML
    // or MR follows the final-result range) the least and the greatest result reachable
    // from the operand ranges, then a divisor range that holds 0. The first failure sends
    // its notice and gives false. Rows of any other operation pass.
    bool Check() const;

    // Loads every child "ROW" of the node, in order, in place of the rows. Refused (false,
    // rows unchanged, one notice) when there are more than maxRows, or a row has a range that
    // is inverted or leaves the int range, or a count above 10; false without a notice for a
    // null node. Throws nothing.
    static bool LoadRows(serialize_utf8* node, std::vector<ZZSCoreRow>& rows, size_t maxRows);
    // The same limits for rows about to be stored, with the same notices, so that whatever
    // is stored loads back.
    static bool CheckRowsStorable(const std::vector<ZZSCoreRow>& rows, size_t maxRows);

    // The range could be stored: valid and within the int range.
    static bool IsStorable(const ZSRange& range);

    // The row a panel's add command makes for the operation (gCmd code): count 1, not
    // enabled; a ÷ row's divisor ranges (DR, MR) start at 1.
    static ZZSCoreRow Added(int op);

    // The row as a run uses it: every range whose flag A is set becomes the final-result
    // range, then in a ÷ row a divisor range (DR, MR) whose lower bound is 0 gets the lower
    // bound 1. The flags stay as they are.
    void FollowFinalRange(const ZSRange& finalRange);

    int m_nOpe = gCmd::kAdd;  // operation code: 16 ＋, 17 －, 256 ×, 257 ÷
    ZSRange DL{0, 100};       // left operand, a plain number
    bool DL_A = true;
    ZSRange ML{0, 100};  // left operand, a subexpression
    bool ML_A = true;
    ZSRange DR{0, 100};  // right operand, a plain number
    bool DR_A = true;
    ZSRange MR{0, 100};  // right operand, a subexpression
    bool MR_A = true;
    ZSRange MV{0, 100};  // result
    bool MV_A = true;
    int m_nCount = 1;  // "S": how many operations of this row a problem may hold
    bool m_bEnabled = true;
};
