#pragma once
// ZZSBiCore: the settings record of the comparison rule: two integer expressions (the left
// and the right side, each with its operation rows, step count, brackets, final-result range
// and result simplification switches) and the comparison options, with the rule head of
// iCore. The rule's dialog edits and checks it; the engine loads it from the rule text that
// comes back from the service.
//
// Node form ("CORE", value "1044"): the children "ADVANCE" (ZZSBiAd), "LCORE" and "RCORE"
// (ZZSBiSide). A side holds one child "ROW" per row in row order (ZZSCoreRow), the child
// "ADVANCE" (the Bracket) and the child "RESULT" with the pair "STEP" and the children
// "DISRESULT" (the final-result range) and "YOUHUA" (the YouHuaSt).
//
// A stored side holds at most 5 rows and 0 to 10 steps; Load refuses any other with a notice.
// Notices go to the user as MSG_NOTICE_TEXT. A load takes the sides' "ROW" children out of the
// node it reads; a refused load leaves the record and the node as they were.
#include <cstddef>
#include <string>
#include <vector>

#include "numkinds/Bracket.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/iCore.h"
#include "rulerows/intcore/ZZSCoreRow.h"

class serialize_utf8;

// The comparison options ("ADVANCE" of the core): which relations a problem may have, by how
// much the sides differ when they are not equal, whether the answer shows each side's value,
// and the fill marker between the two expressions of the question.
class ZZSBiAd {
public:
    virtual ~ZZSBiAd() = default;
    // Writes "EREPLACE", "CHECKSMALL", "CHECKEQUAL", "CHECKBIG", the children "SMALLRANGE" and
    // "BIGRANGE", and "BDISCALCRESULT". Nothing for a null node. Throws kZSRangeInvalid,
    // before anything is written, for a difference range that could not be loaded back.
    virtual void Generate(serialize_utf8* node) const;
    // False for a null node. A missing or empty "EREPLACE" reads as "○"; a flag is set when
    // its attribute reads above 0 (missing: clear); a missing range child keeps its range.
    // Throws kZSRangeInvalid for an inverted range or one beyond the int range; the options
    // are then unchanged.
    virtual bool Load(serialize_utf8* node);

    static constexpr const wchar_t* kDefaultMarker = L"\u25CB";  // ○

    std::wstring m_strReplace = kDefaultMarker;  // "EREPLACE"
    bool m_bSmall = true;                        // "CHECKSMALL": left smaller
    bool m_bEqual = true;                        // "CHECKEQUAL"
    bool m_bBig = true;                          // "CHECKBIG": left larger
    ZSRange m_SmallRange{1, 9};                  // "SMALLRANGE": right minus left
    ZSRange m_BigRange{1, 9};                    // "BIGRANGE": left minus right
    bool m_bDisCalcResult = true;                // "BDISCALCRESULT": answers show the values
};

// One side of the comparison, configured like an integer rule.
class ZZSBiSide {
public:
    static constexpr size_t kMaxRows = 5;
    static constexpr int kMaxSteps = 10;

    explicit ZZSBiSide(bool left) : m_bLeft(left) {}
    virtual ~ZZSBiSide() = default;
    ZZSBiSide(const ZZSBiSide&) = default;
    ZZSBiSide& operator=(const ZZSBiSide&) = default;

    // "LCORE" for the left side, "RCORE" for the right.
    const char* NodeName() const { return m_bLeft ? "LCORE" : "RCORE"; }

    // Writes the side into a node of its own name (anything else is left untouched). Throws
    // kZSRangeInvalid, before anything is written, for a range that could not be loaded back.
    virtual void Generate(serialize_utf8* node) const;
    // Reads a "LCORE" (the side flag is then set) or "RCORE" node (cleared) with the children
    // "ADVANCE" and "RESULT"; false otherwise. Refused with a notice (false): more than 5 rows,
    // a row that cannot be stored, an invalid final-result range, steps outside 0 to 10. A
    // load takes the "ROW" children out of the node; a refused load changes nothing, neither
    // the side nor the node; nothing is thrown.
    virtual bool Load(serialize_utf8* node);

    // The side's check before the rule is saved: rows, brackets, steps against the rows'
    // counts, the final-result range, the range meeting an enabled row's result, at most 10
    // steps. The first failure sends its notice and gives false. A side without enabled rows
    // passes only with 0 steps: it is a bare number.
    bool Check() const;

    std::vector<ZZSCoreRow> m_vecRows;
    Bracket m_Bracket;            // "ADVANCE"
    ZSRange m_DisResult{0, 100};  // "DISRESULT"
    int m_nStep = 0;              // "STEP"
    YouHuaSt m_YouHua;            // "YOUHUA"
    bool m_bLeft;
};

class ZZSBiCore : public iCore {
public:
    static constexpr int kCoreType = 1044;

    // Default options, both sides without rows, [0, 100], 0 steps; the head named with the
    // rule's default name.
    ZZSBiCore();

    // Writes the node form into a "CORE" node (anything else is left untouched). Throws
    // kZSRangeInvalid, before anything is written, for a range that could not be loaded back.
    void Generate(serialize_utf8* node) const override;
    // Reads a "CORE" node of core type 1044 with "ADVANCE", "LCORE" and "RCORE"; false
    // otherwise, or when the options or a side are refused. A load takes the sides' "ROW"
    // children out of their nodes; a refused load changes nothing, neither the record nor the
    // node; nothing is thrown.
    bool Load(serialize_utf8* node) override;

    // The left side's check, the right side's, then the problem count.
    bool Check() const;

    ZZSBiAd m_Ad;
    ZZSBiSide m_Left{true};
    ZZSBiSide m_Right{false};
};
