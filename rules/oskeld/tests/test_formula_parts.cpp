// The formula grammar, the term form against an evaluator written apart from it, the range
// passes against brute force, the result options on the tree, and the settings record's node
// form.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/crindle/FormulaGrammar.h"
#include "rules/oskeld/core/FormulaCore.h"
#include "rules/oskeld/core/FormulaTerms.h"
#include "rules/oskeld/core/YLSFormulaTree.h"
#include "rules/oskeld/tests/RationalOracle.h"
#include "testsupport/NoticeRecorder.h"

namespace {

// Texts below: ＝ \uFF1D, ＋ \uFF0B, － \uFF0D, × \u00D7, ÷ \u00F7, « \u00AB, » \u00BB.
const wchar_t kEq[] = L"\uFF1D";
const wchar_t kAdd[] = L"\uFF0B";
const wchar_t kSub[] = L"\uFF0D";
const wchar_t kMul[] = L"\u00D7";
const wchar_t kDiv[] = L"\u00F7";

std::wstring F(std::initializer_list<std::wstring> parts) {
    std::wstring out;
    for (const auto& p : parts)
        out += p;
    return out;
}

Rational ToRational(const FengShu& f) {
    const FengShu s = f.GetSimplest();
    return Rational::Make(static_cast<long long>(s.m_ZhengShu) * s.m_FengMu + s.m_FengZi,
                          s.m_FengMu);
}

}  // namespace

TEST(FormulaGrammar, AcceptsWellFormedAndRefusesEachFault) {
    const std::vector<std::wstring> good = {
        F({L"A", kAdd, L"B", kEq, L"C"}),
        F({L"(A", kAdd, L"B)", kMul, L"C", kEq, L"D"}),
        F({L"\u00AB", L"A", kAdd, L"B", L"\u00BB", kMul, L"2", kEq, L"C"}),
        F({L"A", kEq, L"[(B", kSub, L"1&1/2)", kDiv, L"C]"}),
        F({L"A ", kAdd, L" 2.5", kEq, L"B"}),
    };
    for (const auto& text : good)
        EXPECT_EQ(CheckValid(text), "") << std::string(text.begin(), text.end()).size();

    const std::vector<std::wstring> bad = {
        L"",
        F({L"A", kAdd, L"B"}),                         // no ＝
        F({L"A", kEq, L"B", kEq, L"C"}),               // two ＝
        F({L"(A", kEq, L"B)"}),                        // ＝ inside brackets
        F({kAdd, L"A", kEq, L"B"}),                    // sign at the start
        F({L"A", kEq, L"B", kAdd}),                    // sign at the end
        F({L"A", kAdd, kMul, L"B", kEq, L"C"}),        // two signs in a row
        F({L"(", kAdd, L"A)", kEq, L"B"}),             // sign after an opener
        F({L"(A", kAdd, L")", kEq, L"B"}),             // sign before a closer
        F({L"()", kAdd, L"A", kEq, L"B"}),             // empty brackets
        F({L"\u00AB\u00BB", kAdd, L"A", kEq, L"B"}),   // empty merge marks
        F({L"(A", kAdd, L"B", kEq, L"C"}),             // unclosed
        F({L"A", kAdd, L"B)", kEq, L"C"}),             // unopened
        F({L"\u00AB", L"A", kAdd, L"B)", kEq, L"C"}),  // « closed by )
        F({L"(A", kAdd, L"B\u00BB", kEq, L"C"}),       // ( closed by »
        F({L"2(A)", kEq, L"B"}),                       // operand before an opener
        F({L"(A)2", kEq, L"B"}),                       // operand after a closer
        F({L"A", kAdd, L"X", kEq, L"B"}),              // not a letter of the rule
        F({L"A+B", kEq, L"C"}),                        // ASCII sign
    };
    for (size_t i = 0; i < bad.size(); ++i)
        EXPECT_NE(CheckValid(bad[i]), "") << "case " << i;

    EXPECT_EQ(CheckRelationValid(F({L"B", kAdd, L"C"})), "");
    EXPECT_NE(CheckRelationValid(F({L"B", kEq, L"C"})), "");
}

TEST(FormulaTerms, EqualFormsAndThePreparedDivision) {
    TermForm a, b;
    ASSERT_TRUE(ParseTermForm(F({L"(A", kAdd, L"B)", kMul, L"C"}), a));
    ASSERT_TRUE(ParseTermForm(F({L"A", kMul, L"C", kAdd, L"B", kMul, L"C"}), b));
    Simplify(a);
    Simplify(b);
    EXPECT_EQ(a.num.size(), 2u);
    for (const auto& [key, c] : a.num)
        EXPECT_TRUE(IsZero(c.Sub(b.num.at(key)))) << key;
    EXPECT_EQ(b.common, "");  // no ÷: the denominator is the constant 1, so nothing is common

    // A÷B＝C prepared as (A)－(C) over (A÷B): numerator A − BC over B.
    TermForm d;
    ASSERT_TRUE(ParseTermForm(F({L"(A", kDiv, L"B)", kSub, L"(C)"}), d));
    Simplify(d);
    ASSERT_EQ(d.num.size(), 2u);
    EXPECT_TRUE(IsZero(d.num.at("A").Sub(FengShu(1, 0, 1))));
    EXPECT_TRUE(IsZero(d.num.at("BC").Sub(FengShu(-1, 0, 1))));
    ASSERT_EQ(d.den.size(), 1u);
    EXPECT_TRUE(IsZero(d.den.at("B").Sub(FengShu(1, 0, 1))));
    EXPECT_EQ(d.common, "");

    // A term that cancels leaves the zero polynomial; a text leaf parses to nothing.
    TermForm z;
    ASSERT_TRUE(ParseTermForm(F({L"A", kSub, L"A"}), z));
    EXPECT_TRUE(IsZeroPoly(z.num));
    EXPECT_FALSE(ParseTermForm(F({L"A", kAdd, L"X"}), z));
    EXPECT_FALSE(ParseTermForm(L"()", z));
}

// Random expressions over A, B, C and small constants: the term form's value equals the
// independent evaluation of the text with the letters replaced by their values.
TEST(FormulaTerms, MatchesAnIndependentEvaluator) {
    std::mt19937 gen(7);
    const std::vector<std::wstring> ops = {kAdd, kSub, kMul, kDiv};
    std::function<std::wstring(int)> expr = [&](int depth) -> std::wstring {
        if (depth == 0 || gen() % 3 == 0) {
            const int pick = gen() % 5;
            return pick < 3 ? std::wstring(1, static_cast<wchar_t>(L'A' + pick))
                            : std::to_wstring(gen() % 4 + 1);
        }
        return L"(" + expr(depth - 1) + ops[gen() % 4] + expr(depth - 1) + L")";
    };
    int compared = 0;
    for (int i = 0; i < 300; ++i) {
        const std::wstring text = expr(3);
        TermForm form;
        ASSERT_TRUE(ParseTermForm(text, form));
        LetterValues values{};
        std::wstring substituted = text;
        for (int l = 0; l < 3; ++l) {
            const int v = static_cast<int>(gen() % 5) + 1;
            values[l] = FengShu(v, 0, 1);
            for (wchar_t& c : substituted) {
                if (c == L'A' + l)
                    c = L'0' + v;
            }
        }
        const auto expected = RationalOracle::Eval(substituted);
        if (!expected || IsZeroPoly(form.den))
            continue;
        try {
            Simplify(form);
            const FengShu den = EvalPoly(form.den, values);
            if (IsZero(den))
                continue;
            EXPECT_EQ(ToRational(EvalPoly(form.num, values).Div(den)).n, expected->n)
                << std::string(substituted.begin(), substituted.end()).size();
            EXPECT_EQ(ToRational(EvalPoly(form.num, values).Div(den)).d, expected->d);
            ++compared;
        } catch (int) {
            // a value beyond the int range: nothing to compare
        }
    }
    EXPECT_GT(compared, 150);
}

TEST(FormulaCore, NodeFormRoundTripAndRefusals) {
    NoticeRecorder service;
    SetTivolkPtr(&service);
    FormulaCore core;
    core.m_strFormula = F({L"A", kAdd, L"B", kEq, L"C"});
    for (wchar_t l : {L'A', L'B', L'C'}) {
        FormulaCoreRow row;
        row.m_letter = l;
        row.m_bInUse = true;
        core.m_vecRows.push_back(row);
    }
    core.m_vecRows[2].m_nKind = FormulaCoreRow::kDependency;
    core.m_vecRows[2].m_relation = F({L"A", kMul, L"2"});
    serialize_utf8 node("CORE");
    core.Generate(&node);
    FormulaCore back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(back.m_strFormula, core.m_strFormula);
    ASSERT_EQ(back.m_vecRows.size(), 3u);
    EXPECT_EQ(back.m_vecRows[2].m_relation, core.m_vecRows[2].m_relation);
    EXPECT_EQ(back.m_YouHua.m_mask, FormulaCore::kYouHuaMask);
    // The rows read are taken out of the node; the rest stays.
    EXPECT_EQ(node.find_child("ROW"), nullptr);
    EXPECT_NE(node.find_child("ADVANCE"), nullptr);
    EXPECT_NE(node.find_child("RESULT"), nullptr);
    EXPECT_EQ(FormulaCore::SignCount(F({L"(A", kAdd, L"B)", kMul, L"C", kEq, L"D"})), 4);

    // More than eight rows, or no "RESULT": refused, the record and the node unchanged.
    serialize_utf8 many("CORE");
    core.m_vecRows.resize(9);
    core.Generate(&many);
    const std::string manyText = many.generate();
    EXPECT_FALSE(back.Load(&many));
    EXPECT_EQ(back.m_vecRows.size(), 3u);
    EXPECT_EQ(many.generate(), manyText);
    serialize_utf8 noResult("CORE");
    core.m_vecRows.resize(1);
    core.Generate(&noResult);
    noResult.remove_children("RESULT");
    const std::string noResultText = noResult.generate();
    EXPECT_FALSE(back.Load(&noResult));
    EXPECT_EQ(noResult.generate(), noResultText);
    EXPECT_EQ(back.m_vecRows.size(), 3u);
    SetTivolkPtr(nullptr);
}

namespace {

// The text with each letter replaced by its value's text.
std::wstring WithValues(const std::wstring& text, const std::map<wchar_t, std::wstring>& values) {
    std::wstring out;
    for (wchar_t c : text) {
        const auto it = values.find(c);
        out += it == values.end() ? std::wstring(1, c) : it->second;
    }
    return out;
}

}  // namespace

TEST(FormulaSpans, NarrowOrRefuseAsTheFormulaAllows) {
    constexpr int64_t kM = 1000000;
    struct Case {
        std::wstring formula;
        std::map<wchar_t, Span> spans;  // the letters' first spans
        std::map<wchar_t, std::wstring> relations;
        bool possible;
        std::map<wchar_t, Span> expected;  // spans after the passes
    };
    const Case cases[] = {
        {F({L"A", kAdd, L"B", kEq, L"C"}),
         {{L'A', {0, kM}}, {L'B', {0, kM}}, {L'C', {0, 5}}},
         {},
         true,
         {{L'A', {0, 5}}, {L'B', {0, 5}}}},
        {F({L"A", kAdd, L"B", kEq, L"C"}),
         {{L'A', {kM / 2, kM}}, {L'B', {kM / 2, kM}}, {L'C', {0, kM / 10}}},
         {},
         false,
         {}},
        {F({L"A", kSub, L"B", kEq, L"C"}),  // A－B is never negative
         {{L'A', {0, 10}}, {L'B', {20, 1000}}, {L'C', {0, 1000}}},
         {},
         false,
         {}},
        {F({L"A", kSub, L"B", kEq, L"C"}),
         {{L'A', {0, 10}}, {L'B', {0, 1000}}, {L'C', {0, 1000}}},
         {},
         true,
         {{L'B', {0, 10}}, {L'C', {0, 10}}}},
        {F({L"A", kMul, L"B", kEq, L"C"}),
         {{L'A', {1000, 100000}}, {L'B', {1000, 100000}}, {L'C', {0, 999}}},
         {},
         false,
         {}},
        {F({L"A", kMul, L"B", kEq, L"C"}),
         {{L'A', {2, 2}}, {L'B', {0, 1000}}, {L'C', {0, 10}}},
         {},
         true,
         {{L'B', {0, 5}}}},
        {F({L"A", kDiv, L"B", kEq, L"C"}),
         {{L'A', {0, 100}}, {L'B', {1, 100}}, {L'C', {200, kM}}},
         {},
         false,
         {}},
        {F({L"A", kDiv, L"B", kEq, L"C"}),
         {{L'A', {0, 1000}}, {L'B', {2, 4}}, {L'C', {3, 3}}},
         {},
         true,
         {{L'A', {6, 12}}}},
        {F({L"(A", kAdd, L"2)", kMul, L"3", kEq, L"C"}),
         {{L'A', {0, kM}}, {L'C', {0, 20}}},
         {},
         true,
         {{L'A', {0, 5}}, {L'C', {6, 20}}}},  // A may be a fraction: 4&2/3 ≤ 5
        // A dependent letter passes its span through its relation: B = D×3.
        {F({L"A", kAdd, L"B", kEq, L"C"}),
         {{L'A', {0, kM}}, {L'C', {0, 50}}, {L'D', {0, kM}}},
         {{L'B', F({L"D", kMul, L"3"})}},
         true,
         {{L'A', {0, 50}}, {L'B', {0, 50}}, {L'D', {0, 17}}}},
        {F({L"A", kAdd, L"B", kEq, L"C"}),
         {{L'A', {0, kM}}, {L'C', {0, 50}}, {L'D', {0, 10}}},
         {{L'B', F({L"D", kAdd, L"1000"})}},
         false,
         {}},
        // Whole factors of a product that is not 0 are not 0 either, and bound each other; a
        // factor that may be 0, or a fraction, leaves the others unbounded.
        {F({L"A", kMul, L"B", kMul, L"C", kEq, L"D"}),
         {{L'A', {0, kM, true}},
          {L'B', {0, kM, true}},
          {L'C', {0, kM, true}},
          {L'D', {1, 10, true}}},
         {},
         true,
         {{L'A', {1, 10}}, {L'B', {1, 10}}, {L'C', {1, 10}}}},
        {F({L"A", kMul, L"B", kMul, L"C", kEq, L"D"}),
         {{L'A', {0, kM, true}},
          {L'B', {0, kM, true}},
          {L'C', {0, kM, true}},
          {L'D', {0, 10, true}}},
         {},
         true,
         {{L'A', {0, kM}}, {L'B', {0, kM}}}},
        {F({L"A", kMul, L"B", kEq, L"C"}),
         {{L'A', {0, kM, true}}, {L'B', {0, kM}}, {L'C', {1, 10, true}}},
         {},
         true,
         {{L'A', {1, kM}}, {L'B', {0, 10}}}},
        // A divisor is never 0.
        {F({L"A", kDiv, L"B", kEq, L"C"}),
         {{L'A', {0, 100, true}}, {L'B', {0, 100, true}}, {L'C', {0, 100}}},
         {},
         true,
         {{L'B', {1, 100}}}},
        // A square bounds its letter by the roots of its span's ends; a whole letter takes
        // only whole roots, so no whole A has A×A＝B×B＋1 once B is drawn.
        {F({L"A", kMul, L"A", kEq, L"C"}),
         {{L'A', {0, kM, true}}, {L'C', {10, 99, true}}},
         {},
         true,
         {{L'A', {4, 9}}}},
        {F({L"A", kMul, L"A", kEq, L"C"}),
         {{L'A', {0, kM}}, {L'C', {10, 99, true}}},
         {},
         true,
         {{L'A', {3, 10}}}},
        {F({L"A", kMul, L"A", kEq, L"B", kMul, L"B", kAdd, L"1"}),
         {{L'A', {1, 100000, true}}, {L'B', {7, 7, true}}},
         {},
         false,
         {}},
        // No part of the formula leaves the int range: A×B stays below 2^31.
        {F({L"A", kMul, L"B", kMul, L"C", kEq, L"D"}),
         {{L'A', {500000, 500000, true}},
          {L'B', {0, kM, true}},
          {L'C', {0, kM, true}},
          {L'D', {0, kM, true}}},
         {},
         true,
         {{L'B', {0, 4295}}, {L'C', {0, kM}}}},
    };
    for (const Case& c : cases) {
        const std::string what(c.formula.begin(), c.formula.end());
        auto tree = YLSFormulaTree::Build(c.formula);
        ASSERT_NE(tree, nullptr) << what;
        SpanContext ctx;
        std::vector<std::unique_ptr<YLSFormulaTree>> relations;
        for (const auto& [letter, span] : c.spans)
            ctx.spans[letter - L'A'] = span;
        for (const auto& [letter, text] : c.relations) {
            relations.push_back(YLSFormulaTree::Build(text));
            ctx.relations[letter - L'A'] = relations.back().get();
        }
        ASSERT_EQ(tree->NarrowSpans(ctx), c.possible) << what;
        for (const auto& [letter, span] : c.expected) {
            EXPECT_EQ(ctx.spans[letter - L'A'].lo, span.lo) << what << " " << char(letter);
            EXPECT_EQ(ctx.spans[letter - L'A'].hi, span.hi) << what << " " << char(letter);
        }
    }
}

// Random formulas over A, B, C in [0, 4] with integer, decimal and fraction constants: the
// passes never lose a solution that brute force finds under the tests' own evaluator, neither
// from the letters' full spans nor with one letter already drawn, whether the letters are
// known to be whole or not.
TEST(FormulaSpans, NeverLoseASolution) {
    std::mt19937 gen(5);
    const std::vector<std::wstring> ops = {kAdd, kSub, kMul, kDiv};
    const std::vector<std::wstring> constants = {L"1", L"2", L"3", L"0.5", L"1&1/2"};
    std::function<std::wstring(int)> expr = [&](int depth) -> std::wstring {
        if (depth == 0 || gen() % 3 == 0) {
            const int pick = gen() % 5;
            return pick < 3 ? std::wstring(1, static_cast<wchar_t>(L'A' + pick))
                            : constants[gen() % constants.size()];
        }
        const std::wstring inner = expr(depth - 1) + ops[gen() % 4] + expr(depth - 1);
        return gen() % 2 ? L"(" + inner + L")" : inner;
    };
    int solvable = 0, narrowed = 0, refused = 0;
    for (int i = 0; i < 400; ++i) {
        const std::wstring formula = expr(2) + kEq + expr(2);
        auto tree = YLSFormulaTree::Build(formula);
        ASSERT_NE(tree, nullptr);
        std::vector<std::array<int, 3>> solutions;
        for (int a = 0; a <= 4; ++a)
            for (int b = 0; b <= 4; ++b)
                for (int c = 0; c <= 4; ++c)
                    if (RationalOracle::Holds(WithValues(formula, {{L'A', std::to_wstring(a)},
                                                                   {L'B', std::to_wstring(b)},
                                                                   {L'C', std::to_wstring(c)}})))
                        solutions.push_back({a, b, c});
        for (bool whole : {false, true}) {
            SpanContext full;
            for (int l = 0; l < 3; ++l)
                full.spans[l] = {0, 4, whole};
            bool possible = false;
            try {
                possible = tree->NarrowSpans(full);
            } catch (int) {
                continue;  // a value beyond the number kinds: nothing to compare
            }
            if (!possible) {
                EXPECT_TRUE(solutions.empty()) << std::string(formula.begin(), formula.end());
                ++refused;
                continue;
            }
            for (int l = 0; l < 3; ++l)
                narrowed += full.spans[l].lo > 0 || full.spans[l].hi < 4;
            solvable += !solutions.empty();
            for (const auto& s : solutions) {
                for (int l = 0; l < 3; ++l) {
                    EXPECT_LE(full.spans[l].lo, s[l]);
                    EXPECT_GE(full.spans[l].hi, s[l]);
                }
                SpanContext drawn = full;  // A drawn: its span is its value
                drawn.spans[0] = {s[0], s[0], true};
                ASSERT_TRUE(tree->NarrowSpans(drawn))
                    << std::string(formula.begin(), formula.end());
                for (int l = 1; l < 3; ++l) {
                    EXPECT_LE(drawn.spans[l].lo, s[l]);
                    EXPECT_GE(drawn.spans[l].hi, s[l]);
                }
            }
        }
    }
    EXPECT_GT(solvable, 40);
    EXPECT_GT(narrowed, 40);
    EXPECT_GT(refused, 10);
}

// The result options on an evaluated tree: each removal, kept parts, regrouping both ways.
TEST(FormulaTreeOptions, RemovalsRegroupingAndMergedParts) {
    struct Case {
        std::wstring formula;
        std::vector<int> values;  // A, B, C, D
        std::vector<YouHuaSt::Switch> on;
        std::set<std::wstring> answers;  // every answer the draws may give
        std::wstring question;           // "" when the draws decide it
    };
    const std::wstring e = kEq, p = kAdd, m = kSub, x = kMul, d = kDiv;
    const Case cases[] = {
        {L"A" + p + L"0" + e + L"B", {3, 3}, {YouHuaSt::kA0}, {L"3" + e + L"3"}, L"3" + e + L"  "},
        {L"A" + p + L"0" + e + L"B", {3, 3}, {}, {L"3" + p + L"0" + e + L"3"}, L""},
        {L"0" + p + L"A" + e + L"B", {3, 3}, {YouHuaSt::k0A}, {L"3" + e + L"3"}, L""},
        {L"A" + p + L"B" + e + L"C", {0, 2, 2}, {YouHuaSt::k0A}, {L"2" + e + L"2"}, L""},
        {L"A" + m + L"B" + e + L"C", {3, 0, 3}, {YouHuaSt::kS0}, {L"3" + e + L"3"}, L""},
        {L"A" + x + L"1" + e + L"B", {3, 3}, {YouHuaSt::kM1}, {L"3" + e + L"3"}, L""},
        {L"1" + x + L"A" + e + L"B", {3, 3}, {YouHuaSt::k1M}, {L"3" + e + L"3"}, L""},
        {L"A" + d + L"1" + e + L"B", {3, 3}, {YouHuaSt::kD1}, {L"3" + e + L"3"}, L""},
        {L"A" + x + L"0" + p + L"B" + e + L"C",
         {3, 2, 2},
         {YouHuaSt::kM0},
         {L"0" + p + L"2" + e + L"2"},
         L""},
        {L"0" + x + L"A" + p + L"B" + e + L"C",
         {3, 2, 2},
         {YouHuaSt::k0M},
         {L"0" + p + L"2" + e + L"2"},
         L""},
        {L"0" + d + L"A" + p + L"B" + e + L"C",
         {3, 2, 2},
         {YouHuaSt::k0D, YouHuaSt::k0A},  // 0÷3 becomes 0, then 0＋2 becomes 2
         {L"2" + e + L"2"},
         L""},
        // A merged part is never removed: it is what the question asks.
        {L"C" + e + L"B" + p + L"\u00AB" + L"A" + x + L"0\u00BB",
         {3, 2, 2},
         {YouHuaSt::kA0, YouHuaSt::kM0},
         {L"2" + e + L"2" + p + L"0"},
         L"2" + e + L"2" + p + L"__"},
        // A merged part shows its value in the values' number forms: 5÷2 as 2.5.
        {L"A" + e + L"B" + x + L"\u00AB" + L"C" + d + L"D\u00BB",
         {5, 2, 5, 2},
         {YouHuaSt::kF3X},
         {L"5" + e + L"2" + x + L"2.5"},
         L"5" + e + L"2" + x + L"__"},
        {L"A" + m + L"B" + m + L"C" + e + L"D",
         {9, 2, 3, 4},
         {YouHuaSt::kSX},
         {L"9" + m + L"2" + m + L"3" + e + L"4", L"9" + m + L"(2" + p + L"3)" + e + L"4"},
         L""},
        {L"A" + m + L"(B" + p + L"C)" + e + L"D",
         {9, 2, 3, 4},
         {YouHuaSt::kSX},
         {L"9" + m + L"2" + m + L"3" + e + L"4", L"9" + m + L"(2" + p + L"3)" + e + L"4"},
         L""},
        {L"A" + d + L"B" + d + L"C" + e + L"D",
         {24, 2, 3, 4},
         {YouHuaSt::kDX},
         {L"24" + d + L"2" + d + L"3" + e + L"4", L"24" + d + L"(2" + x + L"3)" + e + L"4"},
         L""},
    };
    for (const Case& c : cases) {
        const std::string what(c.formula.begin(), c.formula.end());
        auto tree = YLSFormulaTree::Build(c.formula);
        ASSERT_NE(tree, nullptr) << what;
        LetterValues values{};
        ShownValues shown{};
        for (size_t i = 0; i < c.values.size(); ++i) {
            values[i] = FengShu(c.values[i], 0, 1);
            shown[i] = YLS(c.values[i]);
        }
        ASSERT_TRUE(tree->Evaluate(values)) << what;
        YouHuaSt options;
        options.m_mask = 0xfffff;
        for (YouHuaSt::Switch s : c.on)
            options.Set(s, 1);
        const std::wstring before = tree->Text(shown, false);
        std::set<std::wstring> seen;
        for (int draw = 0; draw < 64; ++draw) {
            const auto shaped = tree->Shaped(options, shown);
            const std::wstring answer = shaped->Text(shown, false);
            EXPECT_EQ(c.answers.count(answer), 1u) << what;
            EXPECT_TRUE(RationalOracle::Holds(answer)) << what;
            if (!c.question.empty()) {
                EXPECT_EQ(shaped->Text(shown, true), c.question) << what;
            }
            seen.insert(answer);
        }
        EXPECT_EQ(seen, c.answers) << what;                   // both forms of a regrouping appear
        EXPECT_EQ(tree->Text(shown, false), before) << what;  // the tree itself is kept
    }
}
