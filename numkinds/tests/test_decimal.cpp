#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/XSRange.h"
#include "numkinds/XiaoShu.h"
#include "numkinds/tests/NumTestSupport.h"
#include "platform/runtime/crt_rand.h"

namespace {

std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

}  // namespace

class DecimalTest : public WithService {};

TEST_F(DecimalTest, DigitCheck) {
    struct Case {
        XiaoShu d;
        bool fits;
    };
    XiaoShu textForm = Dec(0, 12345, 1, 7);
    textForm.BF = true;
    const Case cases[] = {
        {Dec(0, 7, 3), true},    {Dec(0, 99, 2), true},    {Dec(0, -99, 2), true},
        {Dec(0, 100, 2), false}, {Dec(0, 3, 1, 2), false},  // more recurring than places
        {Dec(0, 5, 10), false},  {Dec(0, 5, -1), false},   {Dec(0, 5, 1, -1), false},
        {Dec(5, 0, 0), true},    {textForm, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d.DigitsFit(), c.fits) << c.d.X << " " << c.d.B << " " << c.d.CB;
        if (c.fits)
            continue;
        EXPECT_EQ(Thrown([&] { XiaoShu copy(c.d); }), 713057);
        EXPECT_EQ(Thrown([&] { c.d.GetText(); }), 713057);
        EXPECT_EQ(Thrown([&] { c.d.ToFengShu(); }), 713057);
        serialize_utf8 node("XS");
        EXPECT_EQ(Thrown([&] { c.d.Save(&node); }), 713057);
        EXPECT_EQ(node.get_attr("Z"), "");  // nothing written
    }
}

TEST_F(DecimalTest, TextsAndNodeForm) {
    EXPECT_EQ(Dec(0, 7, 3).GetText(), L"0.007");
    EXPECT_EQ(Dec(0, 123, 3, 2).GetText(), L"0.123:2");
    EXPECT_EQ(Dec(3, 5, 2).GetText(), L"3.05");
    EXPECT_EQ(Dec(5, 0, 0).GetText(), L"5.0");
    XiaoShu text;
    text.BF = true;
    text.ZF = L"a";
    text.XF = L"\u4E94";  // 五
    EXPECT_EQ(text.GetText(), L"a.\u4E94");

    serialize_utf8 node("XS");
    text.Save(&node);
    XiaoShu back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_TRUE(back.BF);
    EXPECT_EQ(back.XF, L"\u4E94");
    // A stored text form whose numbers are out of reach has no value (10^10 overflowed before).
    serialize_utf8 tenPlaces("XS");
    tenPlaces.set_attr_int("BF", 1);
    tenPlaces.set_attr_int("B", 10);
    ASSERT_TRUE(back.Load(&tenPlaces));
    EXPECT_EQ(Thrown([&] { back.ToFengShu(); }), 713057);

    serialize_utf8 node2("XS");
    Dec(-2, 16, 2, 1).Save(&node2);
    ASSERT_TRUE(back.Load(&node2));
    EXPECT_EQ(back.GetText(), L"-2.16:1");
    EXPECT_FALSE(back.BF);

    serialize_utf8 bad("XS");
    bad.set_attr_int("X", 100);
    bad.set_attr_int("B", 2);
    EXPECT_EQ(Thrown([&] { back.Load(&bad); }), 713057);
    EXPECT_EQ(back.GetText(), L"-2.16:1");  // unchanged
    EXPECT_FALSE(back.Load(nullptr));

    EXPECT_EQ(XiaoShu(3, L"050").GetText(), L"3.050");
    EXPECT_EQ(Thrown([] { XiaoShu(3, L"5x"); }), 713057);
    EXPECT_EQ(Thrown([] { XiaoShu(3, L"1234567890"); }), 713057);
}

TEST_F(DecimalTest, ParseTable) {
    struct Case {
        std::wstring text;
        bool ok;
        int z, x, b, cb;
    };
    const Case cases[] = {
        {L"0.3:1", true, 0, 3, 1, 1},
        {L"2.50", true, 2, 50, 2, 0},
        {L"0.125", true, 0, 125, 3, 0},
        {L"-3.25", true, -3, 25, 2, 0},
        {L"0.123456789", true, 0, 123456789, 9, 0},
        {L"0.16:1", true, 0, 16, 2, 1},
        {L"0.5:0", true, 0, 5, 1, 0},
        {L"1.x", false, 0, 0, 0, 0},
        {L"1.-5", false, 0, 0, 0, 0},          // places are digits only
        {L"0.5:3", false, 0, 0, 0, 0},         // more recurring places than places
        {L"0.1234567890", false, 0, 0, 0, 0},  // ten places
        {L"1.", false, 0, 0, 0, 0},
        {L"0.5:", false, 0, 0, 0, 0},
        {L"0.5:1:2", false, 0, 0, 0, 0},
        {L"0.:1", false, 0, 0, 0, 0},
        {L"99999999999.5", false, 0, 0, 0, 0},  // integer part beyond int
        {L"12", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        XiaoShu d = Dec(9, 9, 1);
        ASSERT_EQ(d.Parse(c.text), c.ok) << Narrow(c.text);
        if (!c.ok) {
            EXPECT_EQ(d.GetText(), L"9.9");  // untouched
            continue;
        }
        EXPECT_FALSE(d.BF);
        EXPECT_EQ(d.Z, c.z);
        EXPECT_EQ(d.X, c.x);
        EXPECT_EQ(d.B, c.b);
        EXPECT_EQ(d.CB, c.cb);
    }
    // A part before the point that is no integer gives a text form.
    for (const std::wstring text : {L"a.b", L".5", L"x.1.2"}) {
        XiaoShu d;
        ASSERT_TRUE(d.Parse(text)) << Narrow(text);
        EXPECT_TRUE(d.BF);
        EXPECT_EQ(d.GetText(), text);
    }
}

TEST_F(DecimalTest, FractionsAndEquality) {
    auto parts = [](const FengShu& f) {
        return std::vector<int>{f.m_ZhengShu, f.m_FengZi, f.m_FengMu};
    };
    EXPECT_EQ(parts(Dec(0, 16, 2, 1).ToFengShu()), (std::vector<int>{0, 1, 6}));
    EXPECT_EQ(parts(Dec(0, 3, 1, 1).ToFengShu()), (std::vector<int>{0, 1, 3}));
    EXPECT_EQ(parts(Dec(3, 5, 2).ToFengShu()), (std::vector<int>{3, 1, 20}));
    EXPECT_EQ(parts(Dec(0, 142857, 6, 6).ToFengShu()), (std::vector<int>{0, 1, 7}));
    EXPECT_EQ(parts(Dec(0, 999999999, 9, 9).ToFengShu()), (std::vector<int>{1, 0, 1}));

    // Every fraction with a short enough decimal comes back from its decimal.
    int roundTrips = 0;
    for (int den = 1; den <= 60; ++den) {
        for (int num = 0; num <= 2 * den; ++num) {
            const FengShu f = FengShu(0, num, den).GetSimplest();
            XiaoShu d;
            if (!f.ToXiaoShu(d))
                continue;
            EXPECT_TRUE(d.IsCanonical()) << num << "/" << den;
            EXPECT_EQ(parts(d.ToFengShu()), parts(f)) << num << "/" << den;
            ++roundTrips;
        }
    }
    EXPECT_GT(roundTrips, 1000);

    EXPECT_TRUE(Dec(0, 5, 1) == Dec(0, 50, 2));
    EXPECT_TRUE(Dec(0, 3, 1, 1) == Dec(0, 33, 2, 2));
    EXPECT_FALSE(Dec(0, 5, 1) == Dec(0, 51, 2));
}

TEST_F(DecimalTest, CanonicalTable) {
    const std::pair<XiaoShu, bool> cases[] = {
        {Dec(0, 10, 2, 1), false},   // 0.1(0)
        {Dec(0, 19, 2, 1), false},   // 0.1(9)
        {Dec(0, 121, 3, 2), false},  // 0.1(21) is 0.(12)
        {Dec(0, 33, 2, 2), false},   // 0.(33) is 0.(3)
        {Dec(0, 1212, 4, 4), false},   {Dec(0, 142857, 6, 6), true}, {Dec(0, 16, 2, 1), true},
        {Dec(0, 3, 1, 1), true},       {Dec(0, 1, 2, 2), true},    // 0.(01)
        {Dec(0, 12, 2, 2), true},      {Dec(0, 120, 3, 0), true},  // terminating
        {Dec(0, 100100, 6, 6), false},                             // (100)(100)
    };
    for (const auto& [d, canonical] : cases)
        EXPECT_EQ(d.IsCanonical(), canonical) << d.X << " " << d.B << " " << d.CB;
}

TEST_F(DecimalTest, RangeValidityTextsAndNodeForm) {
    EXPECT_EQ(XSRange(2, 0, ZSRange(0, 5), ZSRange(5, 25)).GetText(), L"[0, 5].[05, 25]");
    EXPECT_EQ(XSRange(3, 1, ZSRange(1, 1), Filtered(7, 80, "0_2;")).GetText(),
              L"[1, 1].[007,\u6EE4080]:1");
    EXPECT_EQ(XSRange().GetText(), L"[0, 0].[0, 0]");

    struct Case {
        int b, cb;
        ZSRange digits;
        bool valid;
    };
    const Case cases[] = {
        {1, 0, ZSRange(0, 9), true},    {1, 0, ZSRange(0, 10), false},  // 10 is not below 10^1
        {2, 3, ZSRange(0, 9), false},   {10, 0, ZSRange(0, 9), false}, {1, 0, ZSRange(-9, 9), true},
        {1, 0, ZSRange(-10, 9), false}, {1, -1, ZSRange(0, 9), false}, {1, 0, ZSRange(5, 4), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Thrown([&] { XSRange(c.b, c.cb, ZSRange(0, 1), c.digits); }),
                  c.valid ? 0 : 713058)
            << c.b << " " << c.cb << " " << c.digits.m_to;
    }

    XSRange invalid;
    invalid.m_XS = ZSRange(0, 10);
    EXPECT_FALSE(invalid.IsValid(false));
    EXPECT_EQ(invalid.GetText(), L"[\u8303\u56F4\u65E0\u6548]");
    serialize_utf8 out("XS");
    EXPECT_EQ(Thrown([&] { invalid.Save(&out); }), 713058);
    EXPECT_TRUE(out.children().empty());
    EXPECT_EQ(Thrown([&] { XSRange copy(invalid); }), 713058);

    const XSRange range(2, 1, Filtered(0, 5, "0_1;"), ZSRange(5, 25));
    serialize_utf8 node("XS");
    range.Save(&node);
    EXPECT_EQ(node.get_attr("B"), "2");
    EXPECT_EQ(node.get_attr("CB"), "1");
    XSRange back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(back.GetText(), range.GetText());
    EXPECT_TRUE(back == range);
    EXPECT_EQ(back.m_ZS.GetFilterText(), "0_1;");

    // A refused load changes nothing; a missing child keeps its range.
    serialize_utf8 bad("XS");
    bad.set_attr_int("B", 1);
    EXPECT_EQ(Thrown([&] { back.Load(&bad); }), 713058);  // digits 5..25 do not fit 1 place
    EXPECT_EQ(back.GetText(), range.GetText());
    serialize_utf8 badPart("XS");
    serialize_utf8* zs = badPart.add_child("ZS");
    zs->set_attr_int("F", 3);
    zs->set_attr_int("T", 1);
    EXPECT_EQ(Thrown([&] { back.Load(&badPart); }), 713055);
    EXPECT_EQ(back.GetText(), range.GetText());

    const ZSRange span = range.GetIntRange();
    EXPECT_EQ(span.m_from, 0);
    EXPECT_EQ(span.m_to, 6);
    EXPECT_EQ(Thrown([&] { invalid.GetIntRange(); }), 713058);
    EXPECT_EQ(Thrown([&] { (void)(range == invalid); }), 713058);
}

TEST_F(DecimalTest, ContainsWidensShortDecimals) {
    const XSRange range(2, 0, ZSRange(0, 0), ZSRange(10, 90));
    XiaoShu half = Dec(0, 5, 1);
    EXPECT_TRUE(range.Contains(half));
    EXPECT_EQ(half.X, 50);
    EXPECT_EQ(half.B, 2);
    XiaoShu three = Dec(0, 125, 3);
    EXPECT_FALSE(range.Contains(three));
    XiaoShu recurring = Dec(0, 16, 2, 1);
    EXPECT_FALSE(range.Contains(recurring));  // another recurring count
    XiaoShu wholeOut = Dec(1, 50, 2);
    EXPECT_FALSE(range.Contains(wholeOut));

    const XSRange rec(2, 1, ZSRange(0, 0), ZSRange(10, 90));
    XiaoShu sixth = Dec(0, 16, 2, 1);
    EXPECT_TRUE(rec.Contains(sixth));
    XiaoShu third = Dec(0, 3, 1, 1);
    EXPECT_FALSE(rec.Contains(third));  // recurring decimals are not widened

    // The digit filter counts from the tenths, also before any draw.
    const XSRange tenthsOne(2, 0, ZSRange(0, 0), Filtered(0, 99, "0_2;"));
    XiaoShu a = Dec(0, 15, 2), b = Dec(0, 25, 2), c = Dec(0, 1, 1);
    EXPECT_TRUE(tenthsOne.Contains(a));
    EXPECT_FALSE(tenthsOne.Contains(b));
    EXPECT_TRUE(tenthsOne.Contains(c));  // 0.1 widened to 0.10
}

TEST_F(DecimalTest, DrawingAndSteppingVisitEveryDecimalOnce) {
    struct Case {
        XSRange range;
        size_t count;
    };
    const Case cases[] = {
        {XSRange(1, 0, ZSRange(1, 3), ZSRange(0, 9)), 30},
        {XSRange(1, 1, ZSRange(0, 0), ZSRange(0, 9)), 8},  // 0.(0) and 0.(9) are not canonical
        {XSRange(2, 0, ZSRange(0, 1), Filtered(0, 99, "0_2;")), 20},  // tenths digit 1
    };
    for (const Case& c : cases) {
        for (unsigned int seed = 1; seed <= 3; ++seed) {
            crt_srand(seed * 104729u);
            XSRange range = c.range;
            XiaoShu d;
            ASSERT_TRUE(range.Rand(d));
            std::set<std::wstring> seen{d.GetText()};
            while (range.Next(d)) {
                ASSERT_TRUE(range.Contains(d));
                ASSERT_TRUE(d.IsCanonical());
                ASSERT_TRUE(seen.insert(d.GetText()).second) << Narrow(d.GetText());
            }
            EXPECT_EQ(seen.size(), c.count);
        }
    }
    XSRange invalid;
    invalid.CB = 2;
    XiaoShu d;
    EXPECT_EQ(Thrown([&] { invalid.Rand(d); }), 713058);
    EXPECT_EQ(Thrown([&] { invalid.Next(d); }), 713058);
}

// A decimal walk steps over the fraction digits its filter rejects and over the recurring
// digits a shorter form shows: through a filter that admits none, or only such, of a billion
// digit values, seconds between two decimals it gives. It asks its stop on the way, counting
// the part walks' values and the decimals it passes over together (the digit walk of a
// recurring range passes 9 values between two that are not canonical, never reaching an ask
// of its own), and ends once the stop says over.
TEST_F(DecimalTest, AWalkAsksItsStopWhileItStepsOverRejectedValues) {
    struct Case {
        const char* what;
        XSRange range;
        bool next;  // Next after a decimal drawn without the filter, else Rand
        int overAt;
    };
    // Nine places from 0 to 99999999: the tenths digit is always 0, which "0_1022;" refuses.
    const ZSRange lowDigits(0, 99999999);
    const Case cases[] = {
        {"digits the filter admits none of",
         XSRange(9, 0, ZSRange(0, 0), Filtered(0, 99999999, "0_1022;", 9)), false, 3},
        {"recurring digits only in a shorter form (a recurring 0)",
         XSRange(9, 1, ZSRange(0, 5), Filtered(0, 999999999, "8_1;", 9)), false, 2},
        {"the next digits, once the filter admits none", XSRange(9, 0, ZSRange(0, 0), lowDigits),
         true, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crt_srand(17);
        XSRange range = c.range;
        XiaoShu d = Dec(7, 5, 1);
        if (c.next) {
            ASSERT_TRUE(range.Rand(d));
            range.m_XS.SetFilterText("0_1022;");
        }
        const XiaoShu before = d;
        CountedStop stop{0, c.overAt};
        EXPECT_FALSE(c.next ? range.Next(d, stop.Stop()) : range.Rand(d, stop.Stop()));
        EXPECT_EQ(stop.asks, c.overAt);
        if (c.next) {
            EXPECT_EQ(d.GetText(), before.GetText());
        }
    }

    // A stop that never says over: the walk gives what a walk without one gives, asking it on
    // the way.
    const XSRange small(6, 1, ZSRange(0, 2), Filtered(0, 999999, "5_1;", 6));  // only x.xxxxx(0)
    XSRange plain = small, asked = small;
    CountedStop never{0, 0};
    XiaoShu a, b;
    crt_srand(23);
    EXPECT_FALSE(plain.Rand(a));
    crt_srand(23);
    EXPECT_FALSE(asked.Rand(b, never.Stop()));
    // Each value stepped over counts once: 900,000 digit values the filter rejects and 100,000
    // it admits that are not canonical.
    EXPECT_EQ(never.asks, static_cast<int>(1000000 / ZSRange::kWalkAsk));
    ExpectAStopChangesNoValueOfAWalk<XiaoShu>(
        XSRange(3, 2, ZSRange(0, 3), Filtered(0, 999, "1_1022;", 3)), 29);
}

TEST_F(DecimalTest, NarrowingAndBounds) {
    auto intPart = [](const XSRange& r) { return std::make_pair(r.m_ZS.m_from, r.m_ZS.m_to); };
    using P = std::pair<int64_t, int64_t>;
    const XSRange withZero(1, 0, ZSRange(0, 10), ZSRange(0, 9));
    const XSRange noZero(1, 0, ZSRange(0, 10), ZSRange(1, 9));
    const XSRange zeroFiltered(1, 0, ZSRange(0, 10), Filtered(0, 9, "0_1022;"));
    EXPECT_EQ(intPart(withZero.NarrowToIntRange(ZSRange(2, 5))), P(2, 5));
    EXPECT_EQ(intPart(noZero.NarrowToIntRange(ZSRange(2, 5))), P(2, 4));
    EXPECT_EQ(intPart(zeroFiltered.NarrowToIntRange(ZSRange(2, 5))), P(2, 4));
    const XSRange empty = withZero.NarrowToIntRange(ZSRange(20, 30));
    EXPECT_FALSE(empty.IsValid(false));  // tested by the caller, no throw
    EXPECT_EQ(Thrown([&] { withZero.NarrowToIntRange(ZSRange(5, 4)); }), 713055);

    XSRange r(2, 0, Filtered(0, 5, "0_1;"), ZSRange(0, 50));
    r.SetBounds(XSRange(1, 0, ZSRange(3, 4), ZSRange(1, 9)));
    EXPECT_EQ(r.GetText(), L"[3,\u6EE44].[01, 09]");  // filter and places stay
    XSRange wide(2, 0, ZSRange(0, 0), ZSRange(0, 99));
    XSRange narrow(1, 0, ZSRange(0, 0), ZSRange(0, 9));
    EXPECT_EQ(Thrown([&] { narrow.SetBounds(wide); }), 713058);  // 99 does not fit 1 place
    EXPECT_EQ(narrow.m_XS.m_to, 9);
    XSRange badPart;
    badPart.m_ZS = ZSRange(2, 1);
    EXPECT_EQ(Thrown([&] { narrow.SetBounds(badPart); }), 713055);
}
