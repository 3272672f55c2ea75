#pragma once
// Rule texts of the formula rule for the panel's and the plug-in's tests.
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/oskeld/core/FormulaCore.h"

inline FormulaCoreRow RangeRow(wchar_t letter, int from, int to) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_range = YLSRange(ZSRange(from, to));
    return row;
}

// A fraction row: whole parts, numerators and denominators, with the condition flags.
inline FormulaCoreRow FractionRow(wchar_t letter, const ZSRange& whole, const ZSRange& num,
                                  const ZSRange& den, int flags) {
    FSRange range(whole, num, den);
    range.m_C = flags;
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_range = YLSRange(range);
    return row;
}

inline FormulaCoreRow DependencyRow(wchar_t letter, const std::wstring& relation) {
    FormulaCoreRow row;
    row.m_letter = letter;
    row.m_nKind = FormulaCoreRow::kDependency;
    row.m_relation = relation;
    row.m_relationLetters = FormulaCoreRow::RelationLettersOf(relation);
    return row;
}

// The rule text of a core holding a row for each letter A to H (the given ones, default rows
// for the others), in use exactly when the letter occurs in the formula.
inline std::string RuleText(const std::wstring& formula, std::vector<FormulaCoreRow> given,
                            int wanted = 10) {
    FormulaCore core;
    core.m_RHData.RULE_ID = RULE_FORMULA;
    core.m_RHData.wanted = wanted;
    core.m_strFormula = formula;
    for (wchar_t letter = L'A'; letter <= L'H'; ++letter) {
        FormulaCoreRow row;
        row.m_letter = letter;
        for (const FormulaCoreRow& g : given) {
            if (g.m_letter == letter)
                row = g;
        }
        row.m_bInUse = formula.find(letter) != std::wstring::npos;
        core.m_vecRows.push_back(row);
    }
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}
