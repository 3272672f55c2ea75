#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/ZZSFillIn.h"
#include "rulerows/intcore/tests/ExprBuild.h"
#include "rulerows/intcore/tests/ExprOracle.h"

namespace {

const int kOps[] = {gCmd::kAdd, gCmd::kSub, gCmd::kMul, gCmd::kDiv};

// A random expression of `steps` operations whose every value is a whole number from 0 to
// 9999; none after 100 tries.
std::optional<E> RandomExpr(int steps, bool brackets) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::vector<E> parts;
        std::vector<int> ops;
        parts.emplace_back(crt_rand() % 100);
        for (int i = 0; i < steps; ++i) {
            ops.push_back(kOps[crt_rand() % 4]);
            parts.emplace_back(ops.back() >= gCmd::kMul ? 1 + crt_rand() % 12 : crt_rand() % 100);
        }
        // Fold in a random order (brackets) or by precedence.
        while (ops.size() > 0) {
            size_t at = 0;
            if (brackets) {
                at = static_cast<size_t>(crt_rand()) % ops.size();
            } else {
                for (size_t i = 0; i < ops.size(); ++i) {
                    if (ops[i] >= gCmd::kMul) {
                        at = i;
                        break;
                    }
                }
            }
            E folded(ops[at], parts[at], parts[at + 1]);
            parts[at] = folded;
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(at) + 1);
            ops.erase(ops.begin() + static_cast<std::ptrdiff_t>(at));
        }
        const ZZSExpr expr = ToExpr(parts[0]);
        if (expr.Verify() && expr.GetValue() <= 9999)
            return parts[0];
    }
    return std::nullopt;
}

size_t Boxes(const std::wstring& text) {
    return static_cast<size_t>(std::count(text.begin(), text.end(), oracle::kBox));
}

}  // namespace

TEST(FillIn, ABlankThatCouldHoldTwoDigitsIsRefused) {
    ZZSFillIn fill(ToExpr(E(3) + E(4)), false, nullptr);
    ASSERT_EQ(fill.m_nums.size(), 3u);  // 3, 4, then the result 7
    fill.m_nums[0].HideDigit(0);
    EXPECT_EQ(fill.CountFillings(2), 1);
    fill.m_nums[1].HideDigit(0);
    EXPECT_EQ(fill.CountFillings(2), 2);
    EXPECT_EQ(fill.GetQuestion(), L"\u25A1\uFF0B\u25A1\uFF1D7");
    EXPECT_EQ(fill.GetAnswer(), L"3\uFF0B4\uFF1D7");

    // 0 × 5: the 5 can be any digit.
    ZZSFillIn zero(ToExpr(E(0) * E(5)), false, nullptr);
    zero.m_nums[1].HideDigit(0);
    EXPECT_EQ(zero.CountFillings(20), 10);
}

TEST(FillIn, ColumnTextsCarryPartialProductsAndIntermediateResults) {
    ZZSFillIn product(ToExpr(E(123) * E(45)), true, nullptr);
    EXPECT_EQ(product.GetAnswer(), L"123\u00D7 45_615$492$$_5535");
    ZZSFillIn chain(ToExpr(E(12) + E(35) - E(7)), true, nullptr);
    EXPECT_EQ(chain.GetAnswer(), L"12\uFF0B 35_47\uFF0D 7_40");
    ZZSFillIn single(ToExpr(E(123) * E(30)), true, nullptr);  // one non-zero digit: no partials
    EXPECT_EQ(single.GetAnswer(), L"123\u00D7 30_3690");
    for (const ZZSFillIn* f : {&product, &chain, &single})
        EXPECT_TRUE(oracle::ColumnHolds(f->GetAnswer()));
}

TEST(FillIn, KeptBlanksOfOneLineProblemsHaveOneFillingByBruteForce) {
    crt_srand(21);
    int checked = 0;
    for (int round = 0; round < 400 && checked < 60; ++round) {
        const auto e = RandomExpr(1 + crt_rand() % 3, crt_rand() % 2 == 0);
        if (!e)
            continue;
        ZZSFillIn fill(ToExpr(*e), false, nullptr);
        ASSERT_TRUE(fill.HideDigits(4));  // level 4 of 4 keeps every blank
        const std::wstring question = fill.GetQuestion();
        EXPECT_TRUE(oracle::LineHolds(fill.GetAnswer()));
        if (Boxes(question) > 5 || Boxes(question) == 0)
            continue;
        ++checked;
        EXPECT_EQ(oracle::CountFillings(question, 2, oracle::LineHolds), 1) << question;
    }
    EXPECT_GE(checked, 30);
}

TEST(FillIn, KeptBlanksOfColumnProblemsHaveOneFillingByBruteForce) {
    crt_srand(22);
    int checked = 0;
    for (int round = 0; round < 400 && checked < 30; ++round) {
        // Column problems: one or two steps, ＋ and － together or × alone, no brackets.
        const int steps = 1 + crt_rand() % 2;
        E e(10 + crt_rand() % 990);
        const bool multiply = crt_rand() % 2 == 0;
        for (int i = 0; i < steps; ++i) {
            if (multiply)
                e = e * E(1 + crt_rand() % (steps == 1 ? 99 : 12));
            else if (crt_rand() % 2 == 0 || e.value < 10)
                e = e + E(crt_rand() % 1000);
            else
                e = e - E(crt_rand() % e.value);
        }
        ZZSFillIn fill(ToExpr(e), true, nullptr);
        ASSERT_TRUE(fill.HideDigits(6));
        const std::wstring question = fill.GetQuestion();
        EXPECT_TRUE(oracle::ColumnHolds(fill.GetAnswer())) << fill.GetAnswer();
        if (Boxes(question) > 5 || Boxes(question) == 0)
            continue;
        ++checked;
        EXPECT_EQ(oracle::CountFillings(question, 2, oracle::ColumnHolds), 1) << question;
    }
    EXPECT_GE(checked, 20);
}

TEST(FillIn, TheLevelKeepsItsShareOfTheBlanks) {
    crt_srand(23);
    for (int level = 0; level < 4; ++level) {
        ZZSFillIn all(ToExpr(E(4567) + E(1234)), false, nullptr);
        crt_srand(5);
        ASSERT_TRUE(all.HideDigits(3));
        ZZSFillIn some(ToExpr(E(4567) + E(1234)), false, nullptr);
        crt_srand(5);
        ASSERT_TRUE(some.HideDigits(level));
        const size_t kept = Boxes(all.GetQuestion());
        // (level + 1) / 4 of them, rounded up.
        EXPECT_EQ(Boxes(some.GetQuestion()), kept - (3 - level) * kept / 4) << level;
    }
}

TEST(FillIn, TheRunEndingStopsTheSearch) {
    ZZSFillIn fill(ToExpr(E(4567) + E(1234) * E(9)), false, [] { return true; });
    EXPECT_FALSE(fill.HideDigits(3));
}

TEST(FillIn, TheCountIsThatOfTheWrittenProblem) {
    // Random blanks, counted by the layout and by trying every digit in the text. Without
    // brackets no right operand can go below 0 on the way, and the counts agree; with
    // brackets the layout may also count fillings that pass below 0 (a safe excess).
    crt_srand(24);
    for (int round = 0; round < 120; ++round) {
        const bool brackets = round % 2 == 0;
        const auto e = RandomExpr(1 + crt_rand() % 3, brackets);
        if (!e)
            continue;
        ZZSFillIn fill(ToExpr(*e), false, nullptr);
        for (int blanks = 1 + crt_rand() % 3; blanks > 0; --blanks) {
            TianShuNum& num = fill.m_nums[static_cast<size_t>(crt_rand()) % fill.m_nums.size()];
            num.HideDigit(crt_rand() % static_cast<int>(num.m_text.size()));
        }
        const std::wstring question = fill.GetQuestion();
        const int counted = fill.CountFillings(1000);
        const int written = oracle::CountFillings(question, 1000, oracle::LineHolds);
        if (brackets) {
            EXPECT_GE(counted, written) << question;
        } else {
            EXPECT_EQ(counted, written) << question;
        }
    }
}

TEST(FillIn, ASearchTooLargeToFinishCountsAsSeveralFillings) {
    // Five blanks in each operand: even with one operand solved from the other and the
    // result, 10^5 fillings would have to be tried.
    ZZSFillIn fill(ToExpr(E(123456) + E(654321)), false, nullptr);
    for (int i = 1; i <= 5; ++i) {
        fill.m_nums[0].HideDigit(i);
        fill.m_nums[1].HideDigit(i);
    }
    EXPECT_EQ(fill.CountFillings(2), 2);
    // With the other operand and the result shown, the five blanks are solved at once.
    for (int i = 1; i <= 5; ++i)
        fill.m_nums[1].RevealDigit(i);
    EXPECT_EQ(fill.CountFillings(2), 1);
}
