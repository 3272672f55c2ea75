#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/YLS.h"
#include "numkinds/ZSRange.h"
#include "numkinds/tests/NumTestSupport.h"
#include "platform/runtime/crt_rand.h"

namespace {

const std::wstring kInvalid = L"[\u8303\u56F4\u65E0\u6548]";  // [范围无效]

// Every admissible value of the range, in ascending order.
std::vector<int> Admissible(const ZSRange& r) {
    std::vector<int> values;
    for (int64_t v = r.m_from; v <= r.m_to; ++v) {
        if (r.PassFilter(v))
            values.push_back(static_cast<int>(v));
    }
    return values;
}

// The values of one walk: Rand, then Next until it reports the end.
std::vector<int> Walk(ZSRange& r) {
    std::vector<int> values;
    int v = 0;
    if (!r.Rand(v))
        return values;
    values.push_back(v);
    while (r.Next(v))
        values.push_back(v);
    return values;
}

int64_t TruncDiv(int64_t a, int64_t b) {
    return a / b;
}

}  // namespace

class ZSRangeTest : public WithService {};

TEST_F(ZSRangeTest, NodeFormRoundTripsAndRefusesBadBounds) {
    ZSRange r = Filtered(-3, 10, "0_1;");
    serialize_utf8 node("DL");
    const bool flag = true;
    r.Save(&node, &flag);
    EXPECT_EQ(node.get_attr("F"), "-3");
    EXPECT_EQ(node.get_attr("T"), "10");
    EXPECT_EQ(node.get_attr("FT"), "0_1;");
    EXPECT_EQ(node.get_attr("A"), "1");

    ZSRange back(7, 7);
    bool flagA = false;
    ASSERT_TRUE(back.Load(&node, &flagA));
    EXPECT_TRUE(flagA);
    EXPECT_EQ(back.m_from, -3);
    EXPECT_EQ(back.m_to, 10);
    EXPECT_EQ(back.GetFilterText(), "0_1;");
    EXPECT_FALSE(back.PassFilter(5));  // the filter works after loading

    EXPECT_FALSE(back.Load(nullptr));

    // Refused loads change nothing: from above to, and bounds beyond the int range.
    const std::vector<std::pair<std::string, std::string>> bad = {
        {"7", "3"}, {"0", "3000000000"}, {"-2147483649", "0"}, {"0", "99999999999999999999"}};
    for (const auto& [from, to] : bad) {
        serialize_utf8 in("DL");
        in.set_attr("F", from);
        in.set_attr("T", to);
        EXPECT_EQ(Thrown([&] { back.Load(&in); }), 713055) << from << ".." << to;
        EXPECT_EQ(back.m_from, -3);
        EXPECT_EQ(back.m_to, 10);
    }
    // Missing keys read as 0, a missing filter as none.
    serialize_utf8 empty("DL");
    ASSERT_TRUE(back.Load(&empty));
    EXPECT_EQ(back.m_from, 0);
    EXPECT_EQ(back.GetFilterText(), "");

    // Saving an invalid range or one beyond the int range writes nothing.
    for (const ZSRange& range : {ZSRange(3, 2), ZSRange(0, 3000000000LL)}) {
        serialize_utf8 out("DL");
        EXPECT_EQ(Thrown([&] { range.Save(&out); }), 713055);
        EXPECT_EQ(out.get_attr("F"), "");
    }
    ZSRange(3, 2).Save(nullptr);  // a null node is left alone before any check
}

// A digit filter that could not be written back (one holding 0xFE or 0xFF; the node text's
// reader lets 0xFE into a value) is refused when it is read, changing nothing; a range holding
// one by other means is refused when it is written, before anything is.
TEST_F(ZSRangeTest, FiltersThatCannotBeWrittenBackAreRefused) {
    for (const std::string filter : {"0_1;\xFE",
                                     "\xFE"
                                     "0_1;"}) {
        SCOPED_TRACE(filter);
        serialize_utf8 node;
        ASSERT_TRUE(
            node.load("\xFE\xFE"
                      "DL\xFF\xFE\xFF\xFE"
                      "FT\xFF\xFE" +
                      filter + "\xFF\xFF"));
        ASSERT_EQ(node.get_attr("FT"), filter);
        ZSRange back = Filtered(-3, 10, "0_1;");
        EXPECT_EQ(Thrown([&] { back.Load(&node); }), 713055);
        EXPECT_EQ(back.m_from, -3);
        EXPECT_EQ(back.GetFilterText(), "0_1;");
    }
    for (const std::string filter : {"0_1;\xFE", "0_\xFF"}) {
        SCOPED_TRACE(filter);
        serialize_utf8 out("DL");
        EXPECT_EQ(Thrown([&] { Filtered(1, 9, filter).Save(&out); }), 713061);
        EXPECT_EQ(out.attrs().size(), 1u);
    }
}

TEST_F(ZSRangeTest, Texts) {
    EXPECT_EQ(ZSRange(0, 100).GetText(), L"[0, 100]");
    EXPECT_EQ(Filtered(0, 100, "0_1;").GetText(), L"[0,\u6EE4100]");  // [0,滤100]
    EXPECT_EQ(ZSRange(-5, -1).GetText(), L"[-5, -1]");
    EXPECT_EQ(ZSRange(3, 2).GetText(), kInvalid);
}

TEST_F(ZSRangeTest, DigitFilterTable) {
    struct Case {
        std::string filter;
        int width;
        int64_t value;
        bool passes;
    };
    const Case cases[] = {
        {"", 0, 12345, true},
        {"0_1;", 0, 0, true},  // only 0 at the units
        {"0_1;", 0, 10, true},
        {"0_1;", 0, 5, false},
        {"1_1;", 0, 5, true},  // tens must be 0
        {"1_1;", 0, 15, false},
        {"1_1;", 0, -15, false},  // negative values by magnitude
        {"1_1;", 0, -5, true},
        {"0_2;", 2, 15, true},   // two-digit strings: place 0 is the tens
        {"0_2;", 2, 5, false},   // 05
        {"2_2;", 2, 15, false},  // beyond the width the digit is 0
        {"2_1;", 2, 15, true},
        {"25_1;", 0, 999, true},       // places beyond any digit read 0
        {"0_1;0_1023;", 0, 5, false},  // a place keeps its first mask
        {"0_1;1_", 0, 15, false},      // text after the last ';' is ignored
        {"0_1;1_", 0, 10, true},
        {"99999999999_1;", 0, 5, true},  // a huge place number reads 0
        {"0_-1;", 0, 7, true},           // every bit set
        {"0_341;", 0, 7, false},         // even units digits only
        {"0_341;", 0, 8, true},
        {"9_2;", 0, INT64_MIN, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Filtered(0, 0, c.filter, c.width).PassFilter(c.value), c.passes)
            << c.filter << " width " << c.width << " value " << c.value;
    }
    ZSRange r = Filtered(0, 100, "0_1;");
    EXPECT_TRUE(r.Contains(40));
    EXPECT_FALSE(r.Contains(41));
    EXPECT_FALSE(r.Contains(110));
}

TEST_F(ZSRangeTest, StrideChoice) {
    const std::pair<int, int> cases[] = {{1, 1}, {2, 1}, {3, 2}, {10, 3}, {9, 4}, {100, 33}};
    for (const auto& [size, stride] : cases) {
        ZSRange r(1, size);
        r.ChooseStep();
        EXPECT_EQ(r.GetStep(), stride) << size;
    }
}

TEST_F(ZSRangeTest, WalkFromFourVisitsTheDocumentedOrder) {
    // A seed whose first draw starts [1, 10] at 4.
    unsigned int seed = 0;
    for (;; ++seed) {
        crt_srand(seed);
        if (crt_rand() % 10 == 3)
            break;
    }
    crt_srand(seed);
    ZSRange r(1, 10);
    EXPECT_EQ(Walk(r), (std::vector<int>{4, 7, 10, 3, 6, 9, 2, 5, 8, 1}));
}

TEST_F(ZSRangeTest, WalksVisitEveryAdmissibleValueOnce) {
    const ZSRange ranges[] = {
        ZSRange(5, 5),
        ZSRange(0, 1),
        ZSRange(-7, 12),
        Filtered(0, 9, "0_1;"),  // only 0
        Filtered(0, 99, "0_341;"),
        Filtered(-30, 30, "1_6;"),  // tens digit 1 or 2
        Filtered(0, 999, "0_2;2_1;", 3),
        Filtered(100, 400, "0_1020;1_1;"),
        ZSRange(0, 65537),  // two draws of rand
    };
    for (const ZSRange& original : ranges) {
        const std::vector<int> expected = Admissible(original);
        for (unsigned int seed = 1; seed <= 5; ++seed) {
            crt_srand(seed * 7919u);
            ZSRange r = original;
            std::vector<int> seen = Walk(r);
            ASSERT_EQ(seen.size(), expected.size()) << original.GetText().size() << " " << seed;
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, expected);

            // The range's own walk covers the same values.
            int first = 0;
            ASSERT_TRUE(r.Rand(first));
            std::set<int> own{first};
            while (r._AutoNext())
                EXPECT_TRUE(own.insert(r.GetCurRand()).second);
            EXPECT_EQ(own.size(), expected.size());

            // Further calls go round again.
            int v = first;
            std::vector<int> again{first};
            while (r.Next(v))
                again.push_back(v);
            EXPECT_EQ(again.size(), expected.size());
        }
    }
}

TEST_F(ZSRangeTest, WalkEdgeCases) {
    ZSRange single(5, 5);
    int v = 0;
    ASSERT_TRUE(single.Rand(v));
    EXPECT_EQ(v, 5);
    EXPECT_FALSE(single.Next(v));
    EXPECT_FALSE(single.Next(v));  // a single value ends at every call

    for (unsigned int seed = 0; seed < 20; ++seed) {
        crt_srand(seed);
        ZSRange zeroOnly = Filtered(0, 9, "0_1;");
        ASSERT_TRUE(zeroOnly.Rand(v));
        EXPECT_EQ(v, 0);
        EXPECT_FALSE(zeroOnly.Next(v));
    }

    // A filter that rejects every value, an invalid range, a range beyond the int range.
    ZSRange none = Filtered(1, 9, "0_1;");
    EXPECT_FALSE(none.Rand(v));
    ZSRange invalid(3, 2);
    EXPECT_FALSE(invalid.Rand(v));
    ZSRange beyond(int64_t{INT_MAX} + 1, int64_t{INT_MAX} + 9);
    EXPECT_FALSE(beyond.Rand(v));

    // Bounds past the int range walk the int values only.
    ZSRange edge(int64_t{INT_MAX} - 2, int64_t{INT_MAX} + 5);
    std::vector<int> seen = Walk(edge);
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<int>{INT_MAX - 2, INT_MAX - 1, INT_MAX}));
    ZSRange whole(INT64_MIN, INT64_MAX);
    whole.SetFilterText("0_1;");
    ASSERT_TRUE(whole.Rand(v));
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(whole.Next(v));
        ASSERT_EQ(v % 10, 0);
    }
}

TEST_F(ZSRangeTest, NextWithoutABegunWalkEnds) {
    int v = 3;
    ZSRange fresh = Filtered(1, 9, "0_1;");  // rejects everything: no end without a begun walk
    EXPECT_FALSE(fresh.Next(v));
    EXPECT_FALSE(fresh._AutoNext());

    ZSRange r(0, 20);
    ASSERT_TRUE(r.Rand(v));
    ZSRange copy = r;  // a copy does not take the walk over
    int w = v;
    EXPECT_FALSE(copy.Next(w));

    int outside = 50;  // not a value of this walk
    EXPECT_FALSE(r.Next(outside));

    ASSERT_TRUE(r.Next(v));
    r.SetBounds(ZSRange(0, 30));  // new bounds end the walk
    EXPECT_FALSE(r.Next(v));
    ASSERT_TRUE(r.Rand(v));
    r.m_to = 40;  // bounds written directly end it too
    EXPECT_FALSE(r.Next(v));
    EXPECT_FALSE(r._AutoNext());
}

// A walk through a filter that admits nothing, or one value, of two billion steps over them
// all between two values it gives: seconds during which its caller polls nothing. It asks its
// stop on every kWalkAsk-th value it steps over and ends once the stop says over; without an
// "over" it walks as before.
TEST_F(ZSRangeTest, AWalkAsksItsStopWhileItStepsOverRejectedValues) {
    using Counted = CountedStop;
    // Place 9 holds 1 or 2 in [0, 2^31 - 1]: "9_8;" (only 3 there) admits nothing.
    ZSRange none = Filtered(0, INT_MAX, "9_8;");
    Counted stopped{0, 3};
    int v = 7;
    EXPECT_FALSE(none.Rand(v, stopped.Stop()));
    EXPECT_EQ(stopped.asks, 3);
    EXPECT_EQ(v, 7);

    // Next from a value the walk gave, once the filter admits nothing more: it steps over every
    // other value.
    ZSRange later = Filtered(0, INT_MAX, "0_2;");  // 1 at the units
    ASSERT_TRUE(later.Rand(v));
    const int given = v;
    later.SetFilterText("9_8;");
    Counted next{0, 2};
    EXPECT_FALSE(later.Next(v, next.Stop()));
    EXPECT_EQ(next.asks, 2);
    EXPECT_EQ(v, given);  // left as it was

    // A stop that never says over: the walk ends as it always did, having asked it on the way.
    ZSRange small = Filtered(0, 10000000, "7_2;");  // 10^7 is 1 at place 7: admits only it
    Counted never{0, 0};
    ASSERT_TRUE(small.Rand(v, never.Stop()));
    EXPECT_EQ(v, 10000000);
    EXPECT_FALSE(small.Next(v, never.Stop()));  // the walk came round
    EXPECT_GE(never.asks, static_cast<int>(10000000 / ZSRange::kWalkAsk) - 1);
}

// Walks that each step over fewer than kWalkAsk values never reach an ask on their own; a
// countdown passed from one to the next asks on every kWalkAsk-th value they step over
// together, and once its stop said over every walk given it ends at once.
TEST_F(ZSRangeTest, ACountdownGoesOnFromWalkToWalk) {
    // 1,001 values end in 000 among 1,000,001: a step passes 999 rejected ones on average.
    ZSRange thousands = Filtered(0, 1000000, "0_1;1_1;2_1;");
    CountedStop never{0, 0};
    ZSRange::StopCountdown countdown(never.Stop());
    int v = 0;
    ASSERT_TRUE(thousands.Rand(v, countdown));
    int given = 1;
    while (thousands.Next(v, countdown))
        ++given;
    EXPECT_EQ(given, 1001);
    EXPECT_EQ(never.asks, static_cast<int>((1000001 - 1001) / ZSRange::kWalkAsk));
    EXPECT_FALSE(countdown.Stopped());

    CountedStop once{0, 1};
    ZSRange::StopCountdown stopping(once.Stop());
    ASSERT_TRUE(thousands.Rand(v, stopping));
    given = 1;
    while (thousands.Next(v, stopping))
        ++given;
    EXPECT_LT(given, 1001);  // the first ask ended it
    EXPECT_TRUE(stopping.Stopped());
    const int at = v;
    EXPECT_FALSE(thousands.Next(v, stopping));
    EXPECT_FALSE(thousands.Rand(v, stopping));
    EXPECT_EQ(v, at);
    EXPECT_EQ(once.asks, 1);  // a stop that said over is not asked again
}

TEST_F(ZSRangeTest, RandStartsLargeRangesInTheirLowest32768Values) {
    // 40,001 values: one 15-bit draw, so the walk starts below 32768.
    crt_srand(99);
    for (int i = 0; i < 2000; ++i) {
        ZSRange r(0, 40000);
        int v = 0;
        ASSERT_TRUE(r.Rand(v));
        ASSERT_LT(v, 32768);
    }
    // Past 65,536 values two draws reach the top as well.
    bool high = false;
    for (int i = 0; i < 2000 && !high; ++i) {
        ZSRange r(0, 999999);
        int v = 0;
        ASSERT_TRUE(r.Rand(v));
        high = v > 900000;
    }
    EXPECT_TRUE(high);
}

TEST_F(ZSRangeTest, SetOperations) {
    EXPECT_TRUE(ZSRange(1, 5) == ZSRange(1, 5));
    EXPECT_TRUE(Filtered(1, 5, "0_1;") == ZSRange(1, 5));  // filters are not compared
    EXPECT_FALSE(ZSRange(1, 5) == ZSRange(1, 6));
    EXPECT_EQ(Thrown([] { (void)(ZSRange(5, 1) == ZSRange(1, 5)); }), 713055);

    const ZSRange u = ZSRange::Union(ZSRange(1, 3), ZSRange(7, 9));
    EXPECT_EQ(u.m_from, 1);
    EXPECT_EQ(u.m_to, 9);
    const ZSRange i = ZSRange::Intersect(ZSRange(1, 3), ZSRange(7, 9));
    EXPECT_FALSE(i.IsValid());  // empty, no throw
    EXPECT_EQ(Thrown([] { ZSRange::Union(ZSRange(1, 0), ZSRange(1, 2)); }), 713055);
    EXPECT_EQ(Thrown([] { ZSRange::Intersect(ZSRange(1, 2), ZSRange(1, 0)); }), 713055);

    ZSRange r = Filtered(0, 9, "0_1;");
    r.SetBounds(ZSRange(10, 20));
    EXPECT_EQ(r.m_from, 10);
    EXPECT_EQ(r.GetFilterText(), "0_1;");  // own filter kept
    EXPECT_EQ(Thrown([&] { r.SetBounds(ZSRange(5, 4)); }), 713055);
    EXPECT_EQ(r.m_from, 10);
}

TEST_F(ZSRangeTest, ArithmeticHoldsEveryReachableValue) {
    const int lo = -4, hi = 4;
    std::vector<ZSRange> ranges;
    for (int a = lo; a <= hi; ++a)
        for (int b = a; b <= hi; ++b)
            ranges.emplace_back(a, b);
    for (const ZSRange& a : ranges) {
        for (const ZSRange& b : ranges) {
            const ZSRange sum = ZSRange::Add(a, b);
            const ZSRange diff = ZSRange::Sub(a, b);
            const ZSRange prod = ZSRange::Mul(a, b);
            int64_t minProd = INT64_MAX, maxProd = INT64_MIN;
            for (int64_t x = a.m_from; x <= a.m_to; ++x) {
                for (int64_t y = b.m_from; y <= b.m_to; ++y) {
                    ASSERT_TRUE(sum.m_from <= x + y && x + y <= sum.m_to);
                    ASSERT_TRUE(diff.m_from <= x - y && x - y <= diff.m_to);
                    minProd = std::min(minProd, x * y);
                    maxProd = std::max(maxProd, x * y);
                }
            }
            // Exactly the bounds: sum and difference are tight, the product is the hull.
            EXPECT_EQ(sum.m_from, a.m_from + b.m_from);
            EXPECT_EQ(sum.m_to, a.m_to + b.m_to);
            EXPECT_EQ(diff.m_from, a.m_from - b.m_to);  // minuend a, subtrahend b
            EXPECT_EQ(diff.m_to, a.m_to - b.m_from);
            EXPECT_EQ(prod.m_from, minProd);
            EXPECT_EQ(prod.m_to, maxProd);
        }
    }
    EXPECT_EQ(ZSRange::Sub(ZSRange(10, 20), ZSRange(1, 5)).GetText(), L"[5, 19]");
    EXPECT_EQ(ZSRange::Mul(ZSRange(-2, 3), ZSRange(4, 5)).GetText(), L"[-10, 15]");
    EXPECT_EQ(Thrown([] { ZSRange::Add(ZSRange(1, 0), ZSRange(1, 2)); }), 713055);
    EXPECT_EQ(Thrown([] { ZSRange::Mul(ZSRange(1, 2), ZSRange(1, 0)); }), 713055);
}

TEST_F(ZSRangeTest, DivisionHoldsEveryQuotient) {
    // Divisor filters on the units digit: none, no 0, no 1, no 0 and 1, only 0 and 2.
    const std::string filters[] = {"", "0_1022;", "0_1021;", "0_1020;", "0_5;"};
    const int lo = -5, hi = 5;
    int checked = 0;
    for (int rf = lo; rf <= hi; ++rf) {
        for (int rt = rf; rt <= hi; ++rt) {
            const ZSRange dividend(rf, rt);
            for (int df = lo; df <= hi; ++df) {
                for (int dt = df; dt <= hi; ++dt) {
                    for (const std::string& filter : filters) {
                        const ZSRange divisor = Filtered(df, dt, filter);
                        ZSRange tried(7, 7);
                        const bool divides = ZSRange::TryDiv(dividend, divisor, tried);
                        if (df == 0 && dt == 0) {
                            EXPECT_EQ(Thrown([&] { ZSRange::Div(dividend, divisor); }), 713055);
                            // The search's form returns instead, leaving its result alone.
                            EXPECT_FALSE(divides);
                            EXPECT_EQ(tried.m_from, 7);
                            continue;
                        }
                        const ZSRange q = ZSRange::Div(dividend, divisor);
                        ASSERT_TRUE(divides);
                        EXPECT_EQ(tried.m_from, q.m_from);
                        EXPECT_EQ(tried.m_to, q.m_to);
                        int64_t least = INT64_MAX, greatest = INT64_MIN;
                        for (int64_t r = rf; r <= rt; ++r) {
                            for (int64_t d = df; d <= dt; ++d) {
                                if (d == 0 || !divisor.PassFilter(d))
                                    continue;
                                const int64_t x = TruncDiv(r, d);
                                ASSERT_TRUE(q.m_from <= x && x <= q.m_to)
                                    << rf << ".." << rt << " / " << df << ".." << dt << " '"
                                    << filter << "' misses " << x;
                                ++checked;
                            }
                        }
                        // A divisor range without 0: the quotients by its bounds, one wider.
                        if (df > 0 || dt < 0) {
                            for (int64_t r : {rf, rt})
                                for (int64_t d : {df, dt}) {
                                    least = std::min(least, TruncDiv(r, d));
                                    greatest = std::max(greatest, TruncDiv(r, d));
                                }
                            EXPECT_EQ(q.m_from, least - 1);
                            EXPECT_EQ(q.m_to, greatest + 1);
                        }
                    }
                }
            }
        }
    }
    EXPECT_GT(checked, 10000);
}

TEST_F(ZSRangeTest, DivisionTable) {
    const int64_t U = 1000000000;
    struct Case {
        ZSRange dividend;
        ZSRange divisor;
        int64_t from;
        int64_t to;
    };
    const Case cases[] = {
        {ZSRange(6, 8), ZSRange(2, 3), 1, 5},
        {ZSRange(6, 8), ZSRange(-2, 3), -U, U},
        {ZSRange(0, 0), ZSRange(-1, 1), -U, U},
        {ZSRange(-8, 8), ZSRange(0, 5), -U, U},
        // 0 filtered out of the divisor: 1 and -1 take the zero bound's place.
        {ZSRange(6, 8), Filtered(0, 5, "0_1022;"), 0, 9},
        {ZSRange(6, 8), Filtered(-5, 0, "0_1022;"), -9, 0},
        {ZSRange(6, 8), Filtered(-2, 3, "0_1022;"), -9, 9},
        // 0 admissible, dividend on one side: the sides that 1 or -1 reach are unbounded.
        {ZSRange(6, 8), ZSRange(0, 4), 0, U},
        {ZSRange(6, 8), ZSRange(-4, 0), -U, 0},
        {ZSRange(-8, -6), ZSRange(0, 4), -U, 0},
        {ZSRange(-8, -6), ZSRange(-4, 0), 0, U},
        {ZSRange(6, 8), ZSRange(4, 4), 0, 3},
        // 0 admissible but 1 filtered out: the positive divisors' quotients bound that side.
        {ZSRange(6, 8), Filtered(0, 4, "0_1021;"), 0, 9},
        // Near the limits nothing overflows.
        {ZSRange(INT_MIN, INT_MAX), ZSRange(-1, -1), -int64_t{INT_MAX} - 1, int64_t{INT_MAX} + 2},
        {ZSRange(-3000000000LL, 3000000000LL), ZSRange(-1, 1), -3000000000LL, 3000000000LL},
    };
    for (const Case& c : cases) {
        const ZSRange q = ZSRange::Div(c.dividend, c.divisor);
        EXPECT_EQ(q.m_from, c.from) << c.dividend.m_from << " " << c.divisor.m_from;
        EXPECT_EQ(q.m_to, c.to) << c.dividend.m_from << " " << c.divisor.m_from;
    }
    EXPECT_EQ(Thrown([] { ZSRange::Div(ZSRange(1, 5), ZSRange(0, 0)); }), 713055);
    EXPECT_EQ(Thrown([] { ZSRange::Div(ZSRange(1, 5), Filtered(0, 0, "0_2;")); }), 713055);
}

TEST_F(ZSRangeTest, ConstantFormsAndWideResults) {
    auto bounds = [](const ZSRange& r) { return std::make_pair(r.m_from, r.m_to); };
    using P = std::pair<int64_t, int64_t>;
    EXPECT_EQ(bounds(ZSRange::Add(3, ZSRange(1, 5))), P(4, 8));
    EXPECT_EQ(bounds(ZSRange::Mul(-2, ZSRange(1, 5))), P(-10, -2));
    EXPECT_EQ(bounds(ZSRange::Sub(ZSRange(10, 20), 5)), P(5, 15));
    EXPECT_EQ(bounds(ZSRange::Sub(10, ZSRange(1, 5))), P(5, 9));
    EXPECT_EQ(bounds(ZSRange::Div(ZSRange(6, 8), 2)), P(2, 5));
    EXPECT_EQ(bounds(ZSRange::Div(12, ZSRange(2, 3))), P(3, 7));

    const ZSRange full(INT_MIN, INT_MAX);
    EXPECT_EQ(bounds(ZSRange::Mul(full, full)),
              P(int64_t{INT_MIN} * INT_MAX, int64_t{INT_MIN} * INT_MIN));
    EXPECT_EQ(bounds(ZSRange::Sub(full, full)),
              P(int64_t{INT_MIN} - INT_MAX, int64_t{INT_MAX} - INT_MIN));
    // Beyond 64 bits the bounds stay at the limits.
    const ZSRange huge(INT64_MAX / 2, INT64_MAX);
    EXPECT_EQ(bounds(ZSRange::Mul(huge, huge)), P(INT64_MAX, INT64_MAX));
    EXPECT_EQ(bounds(ZSRange::Sub(ZSRange(INT64_MIN, 0), huge)), P(INT64_MIN, -INT64_MAX / 2));
}

TEST_F(ZSRangeTest, IntegerSpanOfValues) {
    auto span = [](const ZSRange& r) { return std::make_pair(r.m_from, r.m_to); };
    using P = std::pair<int64_t, int64_t>;
    EXPECT_EQ(span(ZSRange(YLS(5))), P(5, 5));
    EXPECT_EQ(span(ZSRange(FengShu(0, 7, 2))), P(3, 4));
    EXPECT_EQ(span(ZSRange(FengShu(0, 4, 2))), P(2, 2));
    EXPECT_EQ(span(ZSRange(FengShu(0, -1, 4))), P(-1, 0));
    YLS d;
    ASSERT_TRUE(d.Parse(L"2.5"));
    EXPECT_EQ(span(ZSRange(d)), P(2, 3));
    ASSERT_TRUE(d.Parse(L"2.0"));
    EXPECT_EQ(span(ZSRange(d)), P(2, 2));
    EXPECT_EQ(span(ZSRange(YLS(FengShu(1, 1, 3)))), P(1, 2));
}

TEST_F(ZSRangeTest, CheckZSRangeTellsTheUser) {
    EXPECT_TRUE(ZSRange::CheckZSRange(ZSRange(0, 10), L"x"));
    EXPECT_TRUE(service_.notices.empty());
    EXPECT_FALSE(ZSRange::CheckZSRange(ZSRange(-1, 10), L"\u7ED3\u679C"));  // 结果
    EXPECT_FALSE(ZSRange::CheckZSRange(ZSRange(5, 4), L"A"));
    ASSERT_EQ(service_.notices.size(), 2u);
    EXPECT_EQ(service_.notices[0],
              L"\u8BF7\u68C0\u67E5\u7ED3\u679C\u8303\u56F4");  // 请检查结果范围
    EXPECT_EQ(service_.notices[1], L"\u8BF7\u68C0\u67E5A\u8303\u56F4");
}
