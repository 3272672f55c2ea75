/*
 * Tests number puzzles with hidden digits, from a single number up to a written long division. A
 * number keeps its value while some digits show as boxes; the odometer steps through the possible
 * fillings, and the picker proposes digits to hide, each of which is then kept or rejected. The
 * division tests compare the rows, the text and the count of fillings with separate, simpler
 * methods in the oracle namespace. Seeds are fixed, and rounds too slow for brute force are
 * skipped, with a minimum number of checked rounds required.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/TianShu.h"
#include "rulerows/intcore/tests/ExprOracle.h"

TEST(TianShuNum, HideRevealAndTheFirstFilling) {
    TianShuNum n(305);
    n.HideDigit(0);
    EXPECT_EQ(n.m_text, L"\u25A105");
    // HideDigit counts from the left, while the mask counts bits from the units: hiding the 3 of
    // 305 sets bit 2, which is 4. The known part is what the visible digits add up to, here 5.
    EXPECT_EQ(n.m_mask, 4u);
    EXPECT_EQ(n.m_known, 5);
    TianShuOdometer odometer;
    odometer.Reset(n);
    EXPECT_EQ(n.m_trial, 105);  // a leading blank starts at 1
    std::vector<int64_t> trials{n.m_trial};
    while (odometer.Step())
        trials.push_back(n.m_trial);
    EXPECT_EQ(trials, (std::vector<int64_t>{105, 205, 305, 405, 505, 605, 705, 805, 905}));

    n.HideDigit(2);
    odometer.Reset(n);
    // Reset already stands on the first filling, so the count starts at 1. The first digit has 9
    // choices and the last 10, which makes 90.
    int fillings = 1;
    while (odometer.Step())
        ++fillings;
    EXPECT_EQ(fillings, 90);
    // Revealing brings back the digits of the true value, whatever trial the odometer ended on.
    n.RevealDigit(0);
    n.RevealDigit(2);
    EXPECT_EQ(n.m_text, L"305");
    EXPECT_EQ(n.m_mask, 0u);
    EXPECT_EQ(n.m_known, 305);
}

// Compares Fits with a plain match of characters: equal length, a box takes any digit, and a
// visible digit must be equal.
TEST(TianShuNum, FitsIsTheDigitTextComparison) {
    crt_srand(7);
    for (int round = 0; round < 2000; ++round) {
        TianShuNum n(crt_rand() % 100000);
        for (int i = 0; i < static_cast<int>(n.m_text.size()); ++i) {
            if (crt_rand() % 3 == 0)
                n.HideDigit(i);
        }
        // Now and then the value itself with its first digit as a minus sign.
        int64_t v = crt_rand() % 120000 - 200;
        // For 4321 this gives -321, whose text is as long as the number's. The minus sign then
        // stands where the first digit was, and a box there must not accept it.
        if (round % 7 == 0 && n.m_value >= 10)
            v = -(n.m_value % static_cast<int>(std::pow(10, n.m_text.size() - 1)));
        std::wstring text = std::to_wstring(v);
        bool fits = text.size() == n.m_text.size();
        for (size_t i = 0; fits && i < text.size(); ++i)
            fits = n.m_text[i] == oracle::kBox ? oracle::IsDigit(text[i]) : n.m_text[i] == text[i];
        EXPECT_EQ(n.Fits(v), fits) << v;
        // The true value fits however many of its digits are hidden.
        EXPECT_TRUE(n.Fits(n.m_value));
    }
}

TEST(TianShuPicker, KeepShareShowsTheLastBlanksAgain) {
    // The share is b parts of 4 of the six blanks: one part is 1.5, and 2 stay; two parts keep 3.
    // From four parts on all six stay, and a negative b keeps none.
    for (const auto& [b, shownAgain] :
         std::vector<std::pair<int, int>>{{1, 4}, {2, 3}, {4, 0}, {9, 0}, {-3, 6}}) {
        std::vector<TianShuNum> nums{TianShuNum(123456)};
        TianShuPicker picker(nums);
        for (int i = 0; i < 6; ++i) {
            ASSERT_TRUE(picker.PickNext());
            picker.Keep();
        }
        // All six digits are hidden by now, so nothing is left to propose.
        EXPECT_FALSE(picker.PickNext());
        const std::vector<int> chosen = picker.GetChosen();
        picker.KeepShare(4, b);
        EXPECT_EQ(picker.GetChosen().size(), 6u - shownAgain) << b;
        // The list is shortened from its end, so what remains must be the beginning of the earlier
        // choice, in the same order.
        EXPECT_TRUE(
            std::equal(picker.GetChosen().begin(), picker.GetChosen().end(), chosen.begin()));
        // Dropping a pick must also show its digit again in the number, so the boxes in the text
        // have to match the shortened list.
        int blanks = 0;
        for (wchar_t c : nums[0].m_text)
            blanks += c == oracle::kBox;
        EXPECT_EQ(blanks, 6 - shownAgain);
    }
}

TEST(TianShuPicker, APassBlanksAtMostOneDigitPerNumber) {
    std::vector<TianShuNum> nums{TianShuNum(12), TianShuNum(345), TianShuNum(6)};
    TianShuPicker picker(nums);
    std::vector<int> perNumber(3);
    for (int pick = 0; pick < 3; ++pick) {
        ASSERT_TRUE(picker.PickNext());
        picker.Keep();
        // A chosen entry carries the index of its number above the low 16 bits, so dividing by
        // 65536 gives that index.
        ++perNumber[picker.GetChosen().back() / 65536];
    }
    EXPECT_EQ(perNumber, (std::vector<int>{1, 1, 1}));
    // The numbers have 2 + 3 + 1 = 6 digits and three are kept hidden. The other three come up
    // once each, and rejecting them ends the loop because none is proposed again.
    int more = 0;
    while (picker.PickNext()) {
        picker.Reject();
        ++more;
    }
    EXPECT_EQ(more, 3);  // every other digit is proposed once
    EXPECT_NE(nums[1].m_text.find(oracle::kBox), std::wstring::npos);  // the kept one stays
}

TEST(LongDivision, RowsAndTextsOfTheWorkedExamples) {
    ShuShiTianShuData a(1476, 12, 123, nullptr);
    std::vector<std::pair<int, int>> rows;
    // The first four numbers are not working rows. The rest run from the bottom of the written
    // division upwards, with the shift counting places from the units: the 12 taken from 14 stands
    // two places up.
    for (size_t i = 4; i < a.m_nums.size(); ++i)
        rows.push_back({a.m_nums[i].m_value, a.m_nums[i].m_shift});
    EXPECT_EQ(rows,
              (std::vector<std::pair<int, int>>{{36, 0}, {36, 0}, {24, 1}, {27, 1}, {12, 2}}));
    // In this text a row's value is followed by one more dollar sign than its shift, so 12 at
    // shift 2 reads 12$$$ and 27 at shift 1 reads 27$$.
    EXPECT_EQ(a.GetAnswer(), L"1476\u00F712\uFF1D123&12$$$_27$$24$$_36$36$_0$");
    EXPECT_EQ(a.GetQuestion(), a.GetAnswer());

    // 12 - 12 leaves 0 at the hundreds, and the two zeros of the quotient add no rows.
    ShuShiTianShuData b(1200, 12, 100, nullptr);
    EXPECT_EQ(b.GetAnswer(), L"1200\u00F712\uFF1D100&12$$$_0$$$");

    // The school method agrees on these and on quotients with inner zeros.
    for (auto [dividend, divisor] : std::vector<std::pair<int, int>>{
             {1476, 12}, {1200, 12}, {1236, 12}, {1440, 12}, {98, 7}, {5005, 5}, {81081, 81}}) {
        ShuShiTianShuData d(dividend, divisor, dividend / divisor, nullptr);
        EXPECT_EQ(d.GetAnswer(), oracle::SchoolDivision(dividend, divisor)) << dividend;
        // With nothing hidden the division itself is the single filling. The argument caps the
        // count, and 2 is enough to tell one filling from several.
        EXPECT_EQ(d.CountFillings(2), 1);
    }
}

// With a remainder the rows are those of the whole division: the carry starts from the
// remainder, and a remainder other than 0 stands at the units.
TEST(LongDivision, RowsOfADivisionWithARemainder) {
    struct Case {
        int dividend, divisor;
        const wchar_t* answer;
    };
    // 1477 differs from 1476 only at the end, where 37 - 36 leaves 1. For 1415 by 20, 141 - 140
    // leaves 1 and the 5 brought down makes 15, which is below 20, so the quotient's final 0 adds
    // no product row.
    for (const Case& c :
         std::vector<Case>{{1476, 12, L"1476\u00F712\uFF1D123&12$$$_27$$24$$_36$36$_0$"},
                           {1477, 12, L"1477\u00F712\uFF1D123&12$$$_27$$24$$_37$36$_1$"},
                           {1415, 20, L"1415\u00F720\uFF1D70&140$$_15$"},
                           {1200, 12, L"1200\u00F712\uFF1D100&12$$$_0$$$"}}) {
        const int q = c.dividend / c.divisor, r = c.dividend % c.divisor;
        ShuShiTianShuData d(c.dividend, c.divisor, q, r, nullptr);
        EXPECT_EQ(d.GetAnswer(), c.answer) << c.dividend;
        EXPECT_EQ(d.GetAnswer(), oracle::SchoolDivision(c.dividend, c.divisor));
        EXPECT_EQ(d.CountFillings(2), 1) << c.dividend;
    }
    // Blanks kept by the uniqueness count leave exactly one filling of the written division.
    crt_srand(13);
    int checked = 0;
    for (int round = 0; round < 300 && checked < 25; ++round) {
        const int divisor = 2 + crt_rand() % 30;
        const int quotient = 1 + crt_rand() % 40;
        const int remainder = crt_rand() % divisor;
        // The dividend is built from its parts and the remainder stays below the divisor, so
        // quotient and remainder are exact by construction.
        ShuShiTianShuData d(divisor * quotient + remainder, divisor, quotient, remainder, nullptr);
        d.HideDigits();
        const std::wstring question = d.GetQuestion();
        // Each further box multiplies the fillings to try by up to ten; five already allow 100000.
        if (std::count(question.begin(), question.end(), oracle::kBox) > 5)
            continue;  // the brute force below would take too long
        ++checked;
        EXPECT_EQ(oracle::CountFillings(question, 2, oracle::RemainderDivisionHolds), 1)
            << question;
        EXPECT_TRUE(oracle::RemainderDivisionHolds(d.GetAnswer()));
    }
    // Guards against a run in which nearly every round was skipped and almost nothing was
    // compared.
    EXPECT_GE(checked, 10);
}

TEST(LongDivision, KeptBlanksHaveOneFillingByBruteForce) {
    crt_srand(11);
    int checked = 0;
    for (int round = 0; round < 300 && checked < 25; ++round) {
        const int divisor = 2 + crt_rand() % 30;
        const int quotient = 1 + crt_rand() % 40;
        ShuShiTianShuData d(divisor * quotient, divisor, quotient, nullptr);
        d.HideDigits();
        const std::wstring question = d.GetQuestion();
        const size_t blanks = std::count(question.begin(), question.end(), oracle::kBox);
        // Hiding digits must leave at least one box in every round, including those skipped below.
        ASSERT_GT(blanks, 0u);
        if (blanks > 5)
            continue;  // the brute force below would take too long
        ++checked;
        EXPECT_EQ(oracle::CountFillings(question, 2, oracle::DivisionHolds), 1) << question;
        EXPECT_TRUE(oracle::DivisionHolds(d.GetAnswer()));
    }
    EXPECT_GE(checked, 10);
}

TEST(LongDivision, ADivisorOfZeroNeverCountsAndTheRunEndingStopsTheCount) {
    ShuShiTianShuData d(45, 5, 9, nullptr);
    d.m_nums[1].HideDigit(0);  // □ for 5: 0 must not count as a filling
    EXPECT_EQ(d.CountFillings(5), 1);

    // The callback reports that the run has ended. The count then returns its cap of 2 although
    // the division has one filling, so an interrupted count never passes for a unique one.
    ShuShiTianShuData ended(45, 5, 9, [] { return true; });
    EXPECT_EQ(ended.CountFillings(2), 2);
}

TEST(LongDivision, TheCountIsThatOfTheWrittenDivision) {
    // Any blanks but the remainder's (a filled remainder other than 0 is a division with a
    // remainder, which the count takes too): the fillings counted are those of the text.
    crt_srand(12);
    for (int round = 0; round < 60; ++round) {
        const int divisor = 2 + crt_rand() % 30;
        const int quotient = 1 + crt_rand() % 300;
        ShuShiTianShuData d(divisor * quotient, divisor, quotient, nullptr);
        // The same digit may be picked twice and the remainder is passed over, so a round can end
        // with fewer boxes than drawn, even none.
        for (int blanks = 1 + crt_rand() % 3; blanks > 0; --blanks) {
            TianShuNum& num = d.m_nums[static_cast<size_t>(crt_rand()) % d.m_nums.size()];
            if (&num != &d.m_nums[3])
                num.HideDigit(crt_rand() % static_cast<int>(num.m_text.size()));
        }
        const std::wstring question = d.GetQuestion();
        // At most three digits are hidden, giving no more than 1000 fillings, so the cap cannot
        // cut off either count.
        EXPECT_EQ(d.CountFillings(1000),
                  oracle::CountFillings(question, 1000, oracle::DivisionHolds))
            << question;
    }
}
