// The formula grammar, the term form against an evaluator written apart from it, and the
// settings record's node form.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "foundation/TivolkBinding.h"
#include "foundation/serialize_utf8.h"
#include "rules/oskeld/FormulaCore.h"
#include "rules/oskeld/FormulaGrammar.h"
#include "rules/oskeld/FormulaTerms.h"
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
    EXPECT_EQ(FormulaCore::SignCount(F({L"(A", kAdd, L"B)", kMul, L"C", kEq, L"D"})), 4);

    // More than eight rows, or no "RESULT": refused, the record unchanged.
    serialize_utf8 many("CORE");
    core.m_vecRows.resize(9);
    core.Generate(&many);
    EXPECT_FALSE(back.Load(&many));
    EXPECT_EQ(back.m_vecRows.size(), 3u);
    many.remove_children("RESULT");
    core.m_vecRows.resize(1);
    EXPECT_FALSE(back.Load(&many));
    SetTivolkPtr(nullptr);
}
