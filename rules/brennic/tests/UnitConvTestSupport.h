#pragma once
// What the unit conversion rule's tests share: an exact reading of the answers, written apart
// from the engine (every value in its unit's range, both sides equal in base units, with
// rationals of their own), the units and series of the tests and rule texts made from rows.
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/RuleIds.h"
#include "rules/brennic/core/UnitConvCore.h"
#include "rules/brennic/tests/UnitAnswerOracle.h"

namespace unittest {

// ---- an exact reading of the answers, written apart from the engine

// Numbers are read by the oracle's own reader.
using unit_oracle::Digits;
using unit_oracle::Rational;
using unit_oracle::ReadNumber;

struct UnitSpec {
    Rational rate;
    long long from, to;
};
using Units = std::map<std::wstring, UnitSpec>;

struct Term {
    std::wstring group;
    std::vector<std::pair<Rational, std::wstring>> units;  // largest first
};

// "name#[v@u]|[v@u]|" with every value known.
inline std::optional<Term> ReadTerm(const std::wstring& s) {
    const auto hash = s.find(L'#');
    if (hash == std::wstring::npos)
        return std::nullopt;
    Term t{s.substr(0, hash), {}};
    size_t at = hash + 1;
    while (at < s.size()) {
        const auto close = s.find(L"]|", at);
        if (s[at] != L'[' || close == std::wstring::npos)
            return std::nullopt;
        const std::wstring unit = s.substr(at + 1, close - at - 1);
        const auto sign = unit.find(L'@');
        if (sign == std::wstring::npos)
            return std::nullopt;
        const auto v = ReadNumber(unit.substr(0, sign));
        if (!v)
            return std::nullopt;
        t.units.emplace_back(*v, unit.substr(sign + 1));
        at = close + 2;
    }
    if (t.units.empty())
        return std::nullopt;
    return t;
}

// Checks one answer: every value in its unit's range, the sides equal in base units. Returns
// "" or what is wrong.
inline std::string CheckAnswer(const std::wstring& answer, const Units& units,
                               const Units* combined = nullptr) {
    const auto eq = answer.find(L'\uFF1D');
    if (eq == std::wstring::npos)
        return "no equals sign";
    auto side = [&](const std::wstring& text, std::string& why) -> std::optional<Rational> {
        size_t op = std::wstring::npos;
        for (size_t i = 1; i < text.size(); ++i)
            if (text[i] == L'\uFF0B' || text[i] == L'\uFF0D') {
                op = i;
                break;
            }
        std::vector<std::wstring> parts = {text.substr(0, op)};
        if (op != std::wstring::npos)
            parts.push_back(text.substr(op + 1));
        Rational total;
        for (size_t p = 0; p < parts.size(); ++p) {
            const auto term = ReadTerm(parts[p]);
            if (!term) {
                why = "unreadable term";
                return std::nullopt;
            }
            Rational value;
            const Units& table = combined && term->units.size() > 1 ? *combined : units;
            for (const auto& [v, name] : term->units) {
                const auto known = table.find(name);
                if (known == table.end()) {
                    why = "unknown unit";
                    return std::nullopt;
                }
                if (v.d != 1 || v.n < known->second.from || v.n > known->second.to) {
                    why = "value outside its unit's range";
                    return std::nullopt;
                }
                value = value + v * known->second.rate;
            }
            total = p == 0 ? value : text[op] == L'\uFF0B' ? total + value : total - value;
        }
        return total;
    };
    std::string why;
    const auto left = side(answer.substr(0, eq), why);
    if (!left)
        return why;
    const auto right = side(answer.substr(eq + 1), why);
    if (!right)
        return why;
    return *left == *right ? "" : "sides differ";
}

// ---- rules

inline const std::wstring kKm = L"\u5343\u7C73";   // 千米
inline const std::wstring kM = L"\u7C73";          // 米
inline const std::wstring kCm = L"\u5398\u7C73";   // 厘米
inline const std::wstring kDm = L"\u5206\u7C73";   // 分米
inline const std::wstring kLen = L"\u957F\u5EA6";  // 长度

inline OneUnit MakeUnit(const std::wstring& name, const std::wstring& rate, int from, int to) {
    OneUnit u;
    u.NAME = name;
    EXPECT_TRUE(u.RT.Parse(rate));
    u.RG = YLSRange(ZSRange(from, to));
    u.UpdateScaledRange();
    return u;
}

inline GroupUnit MakeGroup(const std::vector<OneUnit>& units, int combine) {
    GroupUnit g;
    g.NAME = kLen;
    g.m_nCombine = combine;
    for (const OneUnit& u : units)
        EXPECT_TRUE(g.AddUnit(u));
    return g;
}

inline UnitConvCoreRow MakeRow(const GroupUnit& ll, int lp, const GroupUnit& lr,
                               const GroupUnit& rl, int rp, const GroupUnit& rr) {
    UnitConvCoreRow row;
    row.m_GU_LL = ll;
    row.LP = lp;
    row.m_GU_LR = lr;
    row.m_GU_RL = rl;
    row.RP = rp;
    row.m_GU_RR = rr;
    return row;
}

inline std::string RuleText(const std::vector<UnitConvCoreRow>& rows, int wanted) {
    UnitConvCore core;
    core.m_RHData.RULE_ID = RULE_UNIT_CONVERSION;
    core.m_RHData.wanted = wanted;
    core.m_vecRows = rows;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

// Every unit may carry 1 to 99999; combined in one quantity (the rows' rates synchronised, as
// the dialog does) a unit below the largest carries at most one less than the ratio to the
// next larger one.
inline const Units kLengths = {{kKm, {Rational::Make(1000, 1), 1, 99999}},
                               {kM, {Rational::Make(1, 1), 1, 99999}},
                               {kCm, {Rational::Make(1, 100), 1, 99999}}};
inline const Units kCombined = {{kKm, {Rational::Make(1000, 1), 1, 99999}},
                                {kM, {Rational::Make(1, 1), 1, 999}},
                                {kCm, {Rational::Make(1, 100), 1, 99}}};

inline GroupUnit Lengths(int combine) {
    GroupUnit g = MakeGroup({MakeUnit(kKm, L"1000", 1, 99999), MakeUnit(kM, L"1", 1, 99999),
                             MakeUnit(kCm, L"0.01", 1, 99999)},
                            combine);
    g.SyncRates(g);
    return g;
}

}  // namespace unittest
