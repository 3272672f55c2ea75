#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/FSRange.h"
#include "numkinds/YLSRange.h"
#include "numkinds/tests/NumTestSupport.h"
#include "platform/runtime/crt_rand.h"

namespace {

std::pair<int64_t, int64_t> Bounds(const ZSRange& r) {
    return {r.m_from, r.m_to};
}
using P = std::pair<int64_t, int64_t>;

}  // namespace

class FractionRangeTest : public WithService {};

TEST_F(FractionRangeTest, ValidityAndIntegerSpan) {
    struct Case {
        ZSRange num, den;
        int flags;
        bool valid;
    };
    const Case cases[] = {
        {ZSRange(5, 9), ZSRange(2, 4), 9, false},  // no numerator below a denominator
        {ZSRange(5, 9), ZSRange(2, 4), 12, true},
        {ZSRange(1, 9), ZSRange(2, 4), 8, false},  // lowest terms alone
        {ZSRange(1, 9), ZSRange(2, 4), 0, false},
        {ZSRange(4, 9), ZSRange(2, 4), 2, true},  // 4 = 4
        {ZSRange(5, 9), ZSRange(2, 4), 2, false},
        {ZSRange(1, 2), ZSRange(2, 4), 4, false},
        {ZSRange(3, 2), ZSRange(2, 4), 1, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Fractions(ZSRange(0, 0), c.num, c.den, c.flags).IsValid(false), c.valid)
            << c.flags;
    }
    // Construction checks with the default flags 9.
    EXPECT_EQ(Thrown([] { FSRange(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4)); }), 713060);
    EXPECT_EQ(Thrown([] { FSRange(ZSRange(0, 0), ZSRange(1, 9), ZSRange(2, 4)); }), 0);

    EXPECT_EQ(Bounds(Fractions(ZSRange(0, 0), ZSRange(1, 9), ZSRange(2, 4), 9).GetIntRange()),
              P(0, 1));
    EXPECT_EQ(Bounds(Fractions(ZSRange(0, 0), ZSRange(1, 9), ZSRange(2, 4), 2).GetIntRange()),
              P(1, 1));
    EXPECT_EQ(Bounds(Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 4).GetIntRange()),
              P(1, 5));
    EXPECT_EQ(Bounds(Fractions(ZSRange(2, 3), ZSRange(1, 9), ZSRange(2, 4), 7).GetIntRange()),
              P(2, 8));
    EXPECT_EQ(Bounds(Fractions(ZSRange(-1, 0), ZSRange(-3, 9), ZSRange(2, 4), 5).GetIntRange()),
              P(-2, 5));  // 0&-3/4 lies in [-1, 0]
    EXPECT_EQ(
        Thrown([] { Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9).GetIntRange(); }),
        713060);
    EXPECT_EQ(
        Thrown([] { Fractions(ZSRange(0, 0), ZSRange(1, 9), ZSRange(0, 0), 4).GetIntRange(); }),
        713059);
}

TEST_F(FractionRangeTest, TextsAndNodeForm) {
    const FSRange r = Fractions(ZSRange(0, 0), ZSRange(1, 9), ZSRange(2, 10), 9);
    EXPECT_EQ(r.GetText(), L"[0, 0]&&[1, 9]/[2, 10]\u7B80\uFF1C");  // 简＜
    const std::pair<int, std::wstring> conditions[] = {
        {0, L""},       {1, L"\uFF1C"}, {2, L"\uFF1D"}, {3, L"\u2264"},  {4, L"\uFF1E"},
        {5, L"\u2260"}, {6, L"\u2265"}, {7, L""},       {15, L"\u7B80"},
    };
    for (const auto& [flags, text] : conditions) {
        FSRange c;
        c.m_C = flags;
        EXPECT_EQ(c.GetConditionText(), text) << flags;
    }
    EXPECT_EQ(Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9).GetText(),
              L"[\u8303\u56F4\u65E0\u6548]");

    serialize_utf8 node("FS");
    r.Save(&node);
    EXPECT_EQ(node.get_attr("C"), "9");
    ASSERT_NE(node.find_child("FM"), nullptr);
    FSRange back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(back.GetText(), r.GetText());

    // A stored 0 reads as 9; a refused load changes nothing.
    node.set_attr_int("C", 0);
    back.m_C = 4;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(back.m_C, 9);
    serialize_utf8 bad("FS");
    serialize_utf8* fz = bad.add_child("FZ");
    fz->set_attr_int("F", 50);
    fz->set_attr_int("T", 90);
    EXPECT_EQ(Thrown([&] { back.Load(&bad); }), 713060);
    EXPECT_EQ(back.GetText(), r.GetText());

    serialize_utf8 out("FS");
    const FSRange invalid = Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9);
    EXPECT_EQ(Thrown([&] { invalid.Save(&out); }), 713060);
    EXPECT_TRUE(out.children().empty());

    FSRange other = r;
    other.m_C = 4;
    EXPECT_TRUE(r == other);  // flags are not compared
    EXPECT_EQ(
        Thrown([&] { (void)(r == Fractions(ZSRange(1, 0), ZSRange(1, 1), ZSRange(2, 2), 9)); }),
        713060);
}

TEST_F(FractionRangeTest, DrawingAndSteppingVisitEveryFractionOnce) {
    struct Case {
        FSRange range;
        size_t count;
    };
    const Case cases[] = {
        // proper, lowest terms: 1/2, 1/3, 2/3, 1/4, 3/4 for each whole part
        {Fractions(ZSRange(0, 1), ZSRange(1, 6), ZSRange(2, 4), 9), 10},
        // numerator >= denominator: 2..5 over 2, 3..5 over 3
        {Fractions(ZSRange(0, 0), ZSRange(1, 5), ZSRange(2, 3), 6), 7},
        // a denominator range holding 0 and 1: only 1/2 fits
        {Fractions(ZSRange(0, 0), ZSRange(1, 1), ZSRange(0, 2), 1), 1},
    };
    for (const Case& c : cases) {
        for (unsigned int seed = 1; seed <= 4; ++seed) {
            crt_srand(seed * 31337u);
            FSRange range = c.range;
            FengShu f;
            ASSERT_TRUE(range.Rand(f));
            std::set<std::wstring> seen{f.GetText()};
            while (range.Next(f)) {
                ASSERT_NE(f.m_FengMu, 0);
                ASSERT_TRUE(f.MatchCondition(range.m_C));
                ASSERT_TRUE(range.Contains(f));
                ASSERT_TRUE(seen.insert(f.GetText()).second);
            }
            EXPECT_EQ(seen.size(), c.count);
        }
    }
    // Nothing meets the flags: 2/4 is not in lowest terms.
    FSRange none = Fractions(ZSRange(0, 0), ZSRange(2, 2), ZSRange(4, 4), 9);
    FengShu f(7, 1, 3);
    EXPECT_FALSE(none.Rand(f));
    EXPECT_EQ(f.GetText(), L"7&1/3");  // untouched
    FSRange fresh = Fractions(ZSRange(0, 0), ZSRange(1, 3), ZSRange(4, 4), 1);
    EXPECT_FALSE(fresh.Next(f));  // no walk begun
    EXPECT_EQ(Thrown([&] { Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9).Rand(f); }),
              713060);
}

// A fraction walk steps over the numerators the filter or the flags refuse for each
// denominator, and over denominators without a numerator: where the flags admit numerators
// above the denominator that is up to a billion numerators for every denominator, between two
// fractions it gives. It asks its stop on the way, counting the part walks' values and the
// numerators and denominators it passes over together (a numerator walk whose filter admits
// every second value never reaches an ask of its own), and ends once the stop says over,
// the caller's fraction unchanged.
TEST_F(FractionRangeTest, AWalkAsksItsStopWhileItStepsOverRejectedValues) {
    struct Case {
        const char* what;
        FSRange range;
        bool next;  // Next after a fraction drawn, once the denominators' filter admits none
        int overAt;
    };
    const std::string even = "0_341;";
    const Case cases[] = {
        // Place 9 of a numerator up to 10^9 is 0 or 1: "9_8;" admits none.
        {"numerators above the denominator the filter admits none of",
         Fractions(ZSRange(0, 0), Filtered(0, INT_MAX, "9_8;"), ZSRange(1, 1000000), 4), false, 3},
        {"numerators the flags refuse: even over even, in lowest terms",
         Fractions(ZSRange(0, 0), Filtered(0, INT_MAX, even), Filtered(2, INT_MAX, even), 12),
         false, 2},
        {"the next denominators", Fractions(ZSRange(0, 0), ZSRange(1, 1), ZSRange(2, INT_MAX), 1),
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crt_srand(41);
        FSRange range = c.range;
        FengShu f(7, 1, 3);
        if (c.next) {
            ASSERT_TRUE(range.Rand(f));
            range.m_FM.SetFilterText("9_8;");
        }
        const std::wstring before = f.GetText();
        CountedStop stop{0, c.overAt};
        EXPECT_FALSE(c.next ? range.Next(f, stop.Stop()) : range.Rand(f, stop.Stop()));
        EXPECT_EQ(stop.asks, c.overAt);
        EXPECT_EQ(f.GetText(), before);
    }
    // Through the rational range of the fraction kind.
    YLSRange rational(cases[0].range);
    YLS v;
    CountedStop stop{0, 1};
    EXPECT_FALSE(rational.Rand(v, stop.Stop()));
    EXPECT_EQ(stop.asks, 1);

    // A stop that never says over: the walk gives what a walk without one gives, asking it on
    // the way.
    const FSRange evens = Fractions(ZSRange(0, 0), Filtered(0, 999999, even), ZSRange(2, 2), 12);
    FSRange plain = evens, asked = evens;
    CountedStop never{0, 0};
    FengShu a, b;
    EXPECT_FALSE(plain.Rand(a));
    EXPECT_FALSE(asked.Rand(b, never.Stop()));
    // Each value stepped over counts once: the odd numerators from 3 to 999,999 the filter
    // rejects, the even ones the flags refuse and the one denominator.
    EXPECT_EQ(never.asks, static_cast<int>(1000000 / ZSRange::kWalkAsk));
    ExpectAStopChangesNoValueOfAWalk<FengShu>(
        Fractions(ZSRange(0, 2), Filtered(1, 60, "0_1022;"), ZSRange(2, 12), 13), 43);
}

TEST_F(FractionRangeTest, NarrowingBoundsAndContains) {
    const FSRange r = Fractions(ZSRange(0, 10), ZSRange(1, 3), ZSRange(4, 4), 1);
    EXPECT_EQ(Bounds(r.NarrowToIntRange(ZSRange(2, 5)).m_ZS), P(1, 5));  // [2 - 1, 5 - 0]
    const FSRange empty = r.NarrowToIntRange(ZSRange(50, 60));
    EXPECT_FALSE(empty.IsValid(false));
    EXPECT_EQ(Thrown([&] { r.NarrowToIntRange(ZSRange(1, 0)); }), 713055);

    FSRange b = r;
    b.m_FZ.SetFilterText("0_2;");
    b.SetBounds(Fractions(ZSRange(1, 2), ZSRange(1, 9), ZSRange(2, 10), 9));
    EXPECT_EQ(b.m_C, 1);
    EXPECT_EQ(b.m_FZ.GetFilterText(), "0_2;");
    EXPECT_EQ(Bounds(b.m_FM), P(2, 10));
    EXPECT_EQ(
        Thrown([&] { b.SetBounds(Fractions(ZSRange(1, 0), ZSRange(1, 9), ZSRange(2, 10), 9)); }),
        713055);
    EXPECT_EQ(
        Thrown([&] { b.SetBounds(Fractions(ZSRange(1, 2), ZSRange(20, 30), ZSRange(2, 10), 9)); }),
        713060);  // numerators 20..30 never below 2..10
    EXPECT_EQ(Bounds(b.m_FZ), P(1, 9));

    const FSRange c = Fractions(ZSRange(0, 2), ZSRange(0, 5), ZSRange(1, 4), 9);
    EXPECT_TRUE(c.Contains(Raw(1, 2, 4)));  // the flags are not tested here
    EXPECT_FALSE(c.Contains(Raw(3, 1, 2)));
    EXPECT_FALSE(c.Contains(Raw(0, 6, 2)));
    EXPECT_FALSE(c.Contains(Raw(0, 1, 5)));
    EXPECT_EQ(Thrown([&] { c.Contains(Raw(0, 1, 0)); }), 713059);
    EXPECT_EQ(Thrown([] {
                  Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9).Contains(Raw(0, 1, 2));
              }),
              713060);
}
