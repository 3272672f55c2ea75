/*
 * Works on the letters A to H of a formula by scanning its characters, without parsing it. Index
 * turns a letter into an array slot, and its -1 for any other character must be tested before
 * indexing. Allowed first records the direct dependencies of the rows, then spreads them to the
 * indirect ones, and last filters the formula's letters.
 */
#include "rules/oskeld/core/FormulaLetters.h"

#include <array>

namespace formula_letters {

namespace {

constexpr int kLetters = 8;  // A to H

int Index(wchar_t letter) {
    return letter >= L'A' && letter <= L'H' ? letter - L'A' : -1;
}

}  // namespace

bool Uses(const std::wstring& formula, wchar_t letter) {
    return Index(letter) >= 0 && formula.find(letter) != std::wstring::npos;
}

wchar_t LeastUsed(const std::wstring& formula) {
    std::array<int, kLetters> count{};
    for (wchar_t c : formula) {
        if (Index(c) >= 0)
            ++count[Index(c)];
    }
    int least = 0;
    for (int i = 1; i < kLetters; ++i) {
        if (count[i] < count[least])
            least = i;
    }
    return static_cast<wchar_t>(L'A' + least);
}

std::wstring Allowed(wchar_t letter, const std::wstring& formula,
                     const std::vector<FormulaCoreRow>& rows) {
    // uses[x][y]: the variable x depends on y directly.
    std::array<std::array<bool, kLetters>, kLetters> uses{};
    for (const FormulaCoreRow& row : rows) {
        const int x = Index(row.m_letter);
        // A relation left in a row whose letter is not in the formula blocks nothing.
        if (x < 0 || row.m_nKind != FormulaCoreRow::kDependency || !Uses(formula, row.m_letter))
            continue;
        for (wchar_t y : FormulaCoreRow::RelationLettersOf(row.m_relation)) {
            if (Index(y) >= 0)
                uses[x][Index(y)] = true;
        }
    }
    // The letters that depend on `letter`, directly or through others.
    std::array<bool, kLetters> dependent{};
    const int own = Index(letter);
    if (own >= 0) {
        // One pass can miss a chain: with A on B, B on C and letter C, the first pass marks only
        // B, the second A. Each repeat needs a new mark, so even a cycle ends.
        for (bool grew = true; grew;) {
            grew = false;
            for (int x = 0; x < kLetters; ++x) {
                if (dependent[x])
                    continue;
                for (int y = 0; y < kLetters; ++y) {
                    if (uses[x][y] && (y == own || dependent[y])) {
                        dependent[x] = grew = true;
                        break;
                    }
                }
            }
        }
    }
    std::wstring allowed;
    for (int x = 0; x < kLetters; ++x) {
        const wchar_t c = static_cast<wchar_t>(L'A' + x);
        // For a letter outside A to H, own is -1 and excludes nothing.
        if (x != own && !dependent[x] && Uses(formula, c))
            allowed += c;
    }
    return allowed;
}

}  // namespace formula_letters
