#pragma once
// An independent sudoku checker for the tests, written apart from the engine: plain digit
// arrays and a backtracking count of solutions with no candidate encoding of the engine.
#include <array>
#include <string>

namespace sudoku_oracle {

using Grid = std::array<int, 81>;

// 81 characters '0'..'9' into digits; false for anything else.
inline bool Parse(const std::string& text, Grid& grid) {
    if (text.size() != 81)
        return false;
    for (int i = 0; i < 81; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        grid[i] = text[i] - '0';
    }
    return true;
}
inline bool Parse(const std::wstring& text, Grid& grid) {
    return Parse(std::string(text.begin(), text.end()), grid);
}

// Digit d may go into cell i: no other cell of its row, column or box holds it.
inline bool Allowed(const Grid& g, int i, int d) {
    const int r = i / 9, c = i % 9, br = r / 3 * 3, bc = c / 3 * 3;
    for (int k = 0; k < 9; ++k) {
        if (r * 9 + k != i && g[r * 9 + k] == d)
            return false;
        if (k * 9 + c != i && g[k * 9 + c] == d)
            return false;
        const int b = (br + k / 3) * 9 + bc + k % 3;
        if (b != i && g[b] == d)
            return false;
    }
    return true;
}

// No two equal digits share a unit.
inline bool Consistent(const Grid& g) {
    for (int i = 0; i < 81; ++i)
        if (g[i] != 0 && !Allowed(g, i, g[i]))
            return false;
    return true;
}

// A full, valid grid.
inline bool IsSolution(const Grid& g) {
    for (int v : g)
        if (v < 1 || v > 9)
            return false;
    return Consistent(g);
}

// Counts the solutions up to `stop`; the first is kept in `first`.
inline int CountSolutions(Grid& g, int stop, Grid* first) {
    int best = -1, bestCount = 10;
    for (int i = 0; i < 81 && bestCount > 1; ++i) {
        if (g[i] != 0)
            continue;
        int n = 0;
        for (int d = 1; d <= 9; ++d)
            n += Allowed(g, i, d);
        if (n < bestCount) {
            bestCount = n;
            best = i;
        }
    }
    if (best < 0) {
        if (first)
            *first = g;
        return 1;
    }
    int found = 0;
    for (int d = 1; d <= 9 && found < stop; ++d) {
        if (!Allowed(g, best, d))
            continue;
        g[best] = d;
        found += CountSolutions(g, stop - found, found == 0 ? first : nullptr);
        g[best] = 0;
    }
    return found;
}

// The number of solutions of a puzzle text, 0, 1 or 2 (two or more); -1 for an unreadable or
// inconsistent text.
inline int Solutions(const std::wstring& puzzle, Grid* first = nullptr) {
    Grid g;
    if (!Parse(puzzle, g) || !Consistent(g))
        return -1;
    return CountSolutions(g, 2, first);
}

// Every digit of the puzzle is the answer's digit there.
inline bool Agrees(const std::wstring& puzzle, const std::wstring& answer) {
    if (puzzle.size() != 81 || answer.size() != 81)
        return false;
    for (int i = 0; i < 81; ++i)
        if (puzzle[i] != L'0' && puzzle[i] != answer[i])
            return false;
    return true;
}

inline int Blanks(const std::wstring& puzzle) {
    int n = 0;
    for (wchar_t ch : puzzle)
        n += ch == L'0';
    return n;
}

}  // namespace sudoku_oracle
