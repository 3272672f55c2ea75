#pragma once
// FormulaCoreRow: how one variable of a formula exercise (a letter A to H) gets its values:
// drawn from a range of rational numbers (kind 1), or given by a dependency (kind 2), a
// relation between the variable and an expression over other letters, constants and
// ＋ － × ÷ ("A＜B＋C": comparison ＜, relation B＋C).
//
// The formula rule keeps one row per letter under its "ROW" children; its dialog fills the
// allowed letters (the letters the variable may depend on) before it shows or checks a row.
//
// Node form: "S" the letter, "C" the comparison, "VD" the in-use flag (0 or 1), "WO" the kind,
// the child "RG" the range (YLSRange), "RL" the relation, "RNS" the letters of the relation
// ('A' to 'H', in order, each once). Texts are UTF-8. The allowed letters are not stored.
//
// Notices go to the user as MSG_NOTICE_TEXT. Plain C++: the formula rule's engine compiles it
// in as well; its button draws it through FormulaRowDraw (rulerows/lumdar).
#include <string>

#include "numkinds/YLSRange.h"

class serialize_utf8;

class FormulaCoreRow {
public:
    enum Kind : int { kRange = 1, kDependency = 2 };
    static constexpr wchar_t kDefaultLetter = L'Z';
    static constexpr wchar_t kEqual = L'\uFF1D';  // ＝

    // A range row of the letter 'Z' over the integers 1 to 10, comparison ＝.
    FormulaCoreRow();
    FormulaCoreRow(const FormulaCoreRow& other) = default;
    FormulaCoreRow& operator=(const FormulaCoreRow& other) = default;

    // The row as one line: a range row "A ∈ " + the range's text; a dependency row the letter,
    // the comparison, the argument list f(B,C) of the relation letters, "＝" and the relation
    // ("A＜f(B,C)＝B＋C"); with a relation letter that is not allowed, the letter, the
    // comparison, " (依赖有误) " and the relation. Every '&' of the relation is shown as "&&"
    // (a button would take a single one as a mnemonic).
    std::wstring GetText() const;
    // What a button shows ahead of the value it draws: "A ∈ " for a range row, else nothing.
    std::wstring Label() const;

    // Nothing for a null node. Throws the range's code (YLSRange::Save) before anything is
    // written when the range is invalid.
    void Save(serialize_utf8* node) const;
    // False for a null node. Reads every stored field but the relation letters, which are
    // taken from the relation itself, so that a stored text can never name fewer letters than
    // its relation uses. The allowed letters stay as they were. Throws the range's code when
    // the child "RG" holds an invalid range; a load that throws changes nothing.
    bool Load(serialize_utf8* node);

    // The row check of the formula dialog: a range row passes; a dependency row needs a
    // relation ("请设置函数依赖关系！") whose letters are all allowed ("变量 A 不能依赖变量 B ！"
    // for the first that is not). A failure sends its notice and gives false.
    bool CheckDependency() const;

    // The letters 'A' to 'H' that occur in the relation, in alphabetical order, each once.
    static std::wstring RelationLettersOf(const std::wstring& relation);
    // Whether every relation letter is among the allowed letters.
    bool RelationAllowed() const;

    wchar_t m_letter = kDefaultLetter;  // "S"
    bool m_bInUse = false;              // "VD": the letter occurs in the formula
    int m_nKind = kRange;               // "WO"
    YLSRange m_range;                   // "RG"
    wchar_t m_cmp = kEqual;             // "C": ＝ ≠ ＜ ≤ ＞ ≥
    std::wstring m_relation;            // "RL"
    std::wstring m_allowed;             // the letters the variable may depend on; not stored
    std::wstring m_relationLetters;     // "RNS"
};
