#pragma once
// Helpers of the unit records' and unit editors' tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/unitrows/GroupUnit.h"
#include "rulerows/unitrows/OneUnit.h"

// A value from its text ("1", "0.01", "0&1/2"); fails the test when it does not parse.
inline YLS Value(const std::wstring& text) {
    YLS v;
    EXPECT_TRUE(v.Parse(text)) << std::string(text.begin(), text.end());
    return v;
}

// A unit of that name and rate text with the default range [from, to].
inline OneUnit Unit(const std::wstring& name, const std::wstring& rate, int from = 1, int to = 99) {
    OneUnit u;
    u.NAME = name;
    u.RT = Value(rate);
    u.DR = YLSRange(ZSRange(from, to));
    return u;
}

// The names of the units in list order, joined by blanks.
inline std::wstring Names(const std::vector<OneUnit>& units) {
    std::wstring s;
    for (const OneUnit& u : units)
        s += (s.empty() ? L"" : L" ") + u.NAME;
    return s;
}

// A group node holding the units' nodes in the given order, as a stored text might.
inline void StoreUnits(serialize_utf8& node, const std::vector<OneUnit>& units) {
    for (const OneUnit& u : units)
        u.Generate(node.add_child("OU"));
}
