#pragma once
// FormulaCore: the settings record of the formula rule: the formula over the letters A to H
// ("FS"), one row per letter (FormulaCoreRow: a range, or a dependency on other letters) and
// the result options, with the rule head of iCore. The engine loads it from the rule text
// that comes back from the service.
//
// Node form ("CORE", value "1095"): "FS" the formula (UTF-8), one child "ROW" per row in row
// order, the empty child "ADVANCE", and "RESULT" holding "YOUHUA". A stored record holds at
// most 8 rows; Load refuses more, and refuses a row that does not load. A load takes the "ROW"
// children out of the node; a refused load changes nothing, neither the record nor the node;
// nothing is thrown.
#include <cstddef>
#include <string>
#include <vector>

#include "numkinds/YouHuaSt.h"
#include "rulecommon/plugin/iCore.h"
#include "rulerows/lumdar_rows/FormulaCoreRow.h"

class serialize_utf8;

class FormulaCore : public iCore {
public:
    static constexpr int kCoreType = 1095;
    static constexpr size_t kMaxRows = 8;
    static constexpr unsigned int kYouHuaMask = 0xfffff;

    FormulaCore();
    FormulaCore(const FormulaCore& other);
    FormulaCore& operator=(const FormulaCore& other);

    // Nothing for a null node. Throws a row range's code, before anything is written, for an
    // invalid range.
    void Generate(serialize_utf8* node) const override;
    bool Load(serialize_utf8* node) override;

    // The row of a letter A to H; null when there is none.
    const FormulaCoreRow* RowOf(wchar_t letter) const;

    // How many characters of the formula are one of ( [ { « × ÷ … ≠ ≤ ≥ 〖 ＋ － ＜ ＝ ＞.
    static int SignCount(const std::wstring& formula);

    std::wstring m_strFormula;  // "FS"
    std::vector<FormulaCoreRow> m_vecRows;
    YouHuaSt m_YouHua;
};
