#pragma once
// ZZSCore: the settings record of the integer rule: its operation rows, the total number of
// steps of a problem, the bracket counts, the range of the final result and the result
// simplification switches, with the rule head of iCore. The rule's dialog edits and checks
// it; the engine loads it from the rule text that comes back from the service.
//
// Node form ("CORE", value "1042"): one child "ROW" per row in row order (ZZSCoreRow), the
// child "ADVANCE" (the Bracket), and the child "RESULT" with the pair "STEP" (total steps)
// and the children "DISRESULT" (the final-result range) and "YOUHUA" (the YouHuaSt). A stored
// record holds at most 20 rows and 0 to 10 steps; Load refuses any other with a notice, and
// Check refuses to pass a record that could not be loaded back.
//
// Notices go to the user as MSG_NOTICE_TEXT and leave the record as it was.
#include <cstddef>
#include <vector>

#include "numkinds/Bracket.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/ZSRange.h"
#include "rulecommon/plugin/iCore.h"
#include "rulerows/intcore/ZZSCoreRow.h"

class serialize_utf8;

class ZZSCore : public iCore {
public:
    static constexpr int kCoreType = 1042;
    static constexpr size_t kMaxRows = 20;
    static constexpr int kMaxSteps = 10;
    // The switches the rule applies: "A0", "0A", "S0", "M1", "1M", "D1", "M0", "0M", "0D".
    static constexpr unsigned int kYouHuaMask = 511;

    // No rows, final result [0, 100], 0 steps, no brackets, every switch off; the head named
    // with the rule's default name and offering every problem type.
    ZZSCore();

    // Writes the node form into the node (nothing for a null node). Throws kZSRangeInvalid,
    // before anything is written, when a range of a row or the final-result range is invalid
    // or leaves the int range.
    void Generate(serialize_utf8* node) const override;
    // Reads the record from a "CORE" node of core type 1042 that has the children "ADVANCE"
    // and "RESULT"; false otherwise. A missing "DISRESULT" keeps the final-result range, a
    // missing "YOUHUA" clears every switch. Refused with a notice (false): more than 20 rows,
    // a row with a range that is inverted or leaves the int range or with a count above 10,
    // an invalid final-result range, steps outside 0 to 10. A refused load changes nothing;
    // nothing is thrown.
    bool Load(serialize_utf8* node) override;

    // The settings check before the rule is saved or generated; the first failure sends its
    // notice and gives false. Throws nothing.
    bool Check() const;

    std::vector<ZZSCoreRow> m_vecRows;
    ZSRange m_DisResult{0, 100};  // "DISRESULT": the range of the final result
    int m_nStep = 0;              // "STEP": operations per problem; 0 makes no problems
    Bracket m_Bracket;            // "ADVANCE"
    YouHuaSt m_YouHua;            // "YOUHUA"
};
