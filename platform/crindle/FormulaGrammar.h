#pragma once
// The grammar of a formula text and of a dependency relation, checked before anything parses
// them (the formula editor's check, and Init on rule texts from the service):
// - characters: the letters A to H, digits, '.', '&' and '/' (inside constants), blanks, the
//   signs ＋ － × ÷ ＝, the brackets ( [ { 〖 ) ] } 〗 and the merge marks « »;
// - a formula holds exactly one ＝, at bracket depth 0; a relation holds none;
// - no sign at either end of the text or of a bracketed part, and no two signs in a row;
// - brackets and « » balanced and properly nested (« closes with », any other opener with any
//   other closer), none empty.
// Plain functions without Qt, in the static target formula_grammar, which the formula editor
// (CFormulaRichEdit) and the formula rule's engine both link.
#include <string>

// "" when the formula text is well formed; otherwise why not.
std::string CheckValid(const std::wstring& formula);
// The same for a dependency relation: no ＝ at all.
std::string CheckRelationValid(const std::wstring& relation);
