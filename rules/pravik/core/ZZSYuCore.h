#pragma once
// ZZSYuCore: the settings record of the remainder rule (dividend ÷ divisor ＝ quotient ……
// remainder): its division rows, of which the engine uses the last selected one, and the text
// that stands for the blanks of quotient and remainder, with the rule head of iCore. The
// rule's dialog edits and checks it; the engine loads it from the rule text that comes back
// from the service.
//
// Node form ("CORE", value "1043"): one child "ROW" per row in row order (ZZSYuCoreRow), then
// the child "ADVANCE" with "YUREPLACE" (the fill text, UTF-8). A stored record holds at most
// 10 rows; Load refuses more with a notice.
//
// Notices go to the user as MSG_NOTICE_TEXT and leave the record as it was.
#include <cstddef>
#include <string>
#include <vector>

#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/iCore.h"

class serialize_utf8;

// One division row: the four ranges and whether the engine uses this row.
class ZZSYuCoreRow {
public:
    // Writes "L", "R", "V", "Y" (the ranges) and "VD". Nothing for a null node. Throws
    // kZSRangeInvalid, before anything is written, for a range that could not be loaded back.
    void Generate(serialize_utf8* node) const;
    // Reads the four ranges from the first child of each name (a missing one keeps its range)
    // and "VD" (selected when above 0). False for a null node. Throws kZSRangeInvalid for an
    // inverted range or one beyond the int range; the row is then unchanged.
    bool Load(serialize_utf8* node);

    ZSRange L{0, 100};  // dividend
    ZSRange R{1, 100};  // divisor
    ZSRange V{0, 100};  // quotient
    ZSRange Y{0, 100};  // remainder
    bool VD = true;     // the row the engine uses
};

class ZZSYuCore : public iCore {
public:
    static constexpr int kCoreType = 1043;
    static constexpr size_t kMaxRows = 10;

    // No rows, the fill text "(   )"; the head named with the rule's default name, offering
    // the column form and the fill-in forms besides the one-line form.
    ZZSYuCore();

    // Writes the node form (nothing for a null node). Throws kZSRangeInvalid, before anything
    // is written, for a row range that could not be loaded back.
    void Generate(serialize_utf8* node) const override;
    // Reads a "CORE" node of core type 1043 with the child "ADVANCE"; false otherwise, and with
    // a notice for more than 10 rows or a row range that is inverted or beyond the int range.
    // An empty fill text reads as "(   )". A load takes the "ROW" children out of the node; a
    // refused load changes nothing, neither the record nor the node; nothing is thrown.
    bool Load(serialize_utf8* node) override;

    // The settings check before the rule is saved or generated: every selected row's ranges,
    // then the problem count. The first failure sends its notice and gives false.
    bool Check() const;

    // The row the engine uses: the last selected one; null when none is.
    const ZZSYuCoreRow* SelectedRow() const;

    std::vector<ZZSYuCoreRow> m_vecRows;
    std::wstring m_strYuReplace = kDefaultFill;  // "YUREPLACE"

    static constexpr const wchar_t* kDefaultFill = L"(   )";
};
