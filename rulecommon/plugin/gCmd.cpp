/*
 * Translates operation codes to symbols and back by searching one table in both directions, and
 * cuts slices off a rectangle. A failed lookup sends a diagnostic and still returns a value, so
 * callers have to recognise that value.
 */
#include "rulecommon/plugin/gCmd.h"

#include "foundation/bindings/Msg.h"

namespace {

struct Entry {
    int op;
    wchar_t symbol;
};

// The first match wins, so each code and each symbol may stand here only once for the two lookups
// to stay inverse.
constexpr Entry kTable[] = {
    {gCmd::kEqual, L'\uFF1D'},     {gCmd::kNotEqual, L'\u2260'}, {gCmd::kLess, L'\uFF1C'},
    {gCmd::kLessEqual, L'\u2264'}, {gCmd::kGreater, L'\uFF1E'},  {gCmd::kGreaterEqual, L'\u2265'},
    {gCmd::kAdd, L'\uFF0B'},       {gCmd::kSub, L'\uFF0D'},      {gCmd::kMul, L'\u00D7'},
    {gCmd::kDiv, L'\u00F7'},
};

constexpr wchar_t kNoSymbol = L'\u65E0';  // 无

}  // namespace

wchar_t gCmd::GetSymbolByOpeValue(int op) {
    for (const Entry& e : kTable) {
        if (e.op == op)
            return e.symbol;
    }
    SendDiagnostic("iFirst", "gCmd::GetSymbolByOpeValue", 137, "0");
    return kNoSymbol;
}

int gCmd::GetOpeValueBySymbol(wchar_t symbol) {
    for (const Entry& e : kTable) {
        if (e.symbol == symbol)
            return e.op;
    }
    SendDiagnostic("iFirst.cpp", "gCmd::GetOpeValueBySymbol", 46, "0");
    return kNone;
}

CRect gCmd::RectL_X(CRect& ref, int cx) {
    if (ref.Width() < cx)
        SendDiagnostic("iFirst", "gCmd::RectL_X", 0, "ref.Width() >= sz.cx");
    CRect slice = ref;
    // Uses ref's left edge before it moves: a ref from 10 to 50 with cx 15 gives a slice from 10
    // to 25 and leaves 25 to 50.
    slice.right = ref.left + cx;
    ref.left += cx;
    return slice;
}
