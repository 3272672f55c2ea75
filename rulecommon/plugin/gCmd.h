#pragma once
// The operator table that every rule shares: the operation codes of relations and arithmetic
// and their symbols in problem texts (full-width where a full-width form exists).
//
// A code's precedence class is the code with its three lowest bits cleared: 8 for the
// relations, 16 for ＋ and －, 256 for × and ÷; a lower class binds looser.
#include "platform/base/Geometry.h"

class gCmd {
public:
    enum Code : int {
        kNone = 0,
        kEqual = 8,          // ＝ U+FF1D
        kNotEqual = 9,       // ≠ U+2260
        kLess = 10,          // ＜ U+FF1C
        kLessEqual = 11,     // ≤ U+2264
        kGreater = 12,       // ＞ U+FF1E
        kGreaterEqual = 13,  // ≥ U+2265
        kAdd = 16,           // ＋ U+FF0B
        kSub = 17,           // － U+FF0D
        kMul = 256,          // × U+00D7
        kDiv = 257,          // ÷ U+00F7
    };

    // The symbol of a code; any other code sends a diagnostic and gives 无 (U+65E0).
    static wchar_t GetSymbolByOpeValue(int op);
    // The code of a symbol; any other character sends a diagnostic and gives 0.
    static int GetOpeValueBySymbol(wchar_t symbol);
    // The precedence class of a code.
    static constexpr int GetPrecedenceClass(int op) { return op & ~7; }

    // Cuts a slice cx wide from the left of ref: the slice is ref with its right edge at ref's
    // left edge plus cx, and ref's left edge moves right by cx. A ref narrower than cx sends a
    // diagnostic and is cut all the same.
    static CRect RectL_X(CRect& ref, int cx);
};
