/*
 * Checks number values, which hold an integer, a decimal, a fraction or plain text, together with
 * the ranges that draw, test and fit such values. Results are compared with independent
 * arithmetic: fractions become 64-bit numerator and denominator pairs, and fitted forms are held
 * against a plain step-by-step search and a brute-force listing. Error paths are checked by the
 * number that is thrown and by the target keeping its old content. Fitting is stateful through a
 * caller-owned set of texts: a successful fit adds its text, so repeated calls with the same set
 * walk through the forms until none is left. Random parts seed the generator first, so the same
 * draws come back on a rerun with the same runtime.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numkinds/YLS.h"
#include "numkinds/YLSRange.h"
#include "numkinds/YouHuaSt.h"
#include "numkinds/tests/NumTestSupport.h"
#include "platform/runtime/crt_rand.h"

namespace {

YLS Parsed(const std::wstring& text) {
    YLS v;
    EXPECT_TRUE(v.Parse(text));
    return v;
}

// The exact value of a fraction as num / den with den > 0.
std::pair<int64_t, int64_t> ValueOf(const FengShu& f) {
    // Whole part and numerator are added with their own signs, so -1&1/2 gives -1 * 2 + 1 = -1
    // over 2, that is -1/2 and not -3/2. The widening to 64 bits comes before the multiplication,
    // so the product of two ints cannot overflow.
    int64_t num = int64_t{f.m_ZhengShu} * f.m_FengMu + f.m_FengZi;
    int64_t den = f.m_FengMu;
    // Callers compare by cross-multiplying, and a negative denominator would turn the direction of
    // a less-than round, so the sign moves to the numerator.
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return {num, den};
}

// Equality of value, not of form: 1/2 and 2/4 agree because 1 * 4 equals 2 * 2, with no reduction
// needed.
bool SameValue(const FengShu& a, const FengShu& b) {
    const auto x = ValueOf(a);
    const auto y = ValueOf(b);
    return x.first * y.second == y.first * x.second;
}

// Cuts each wide character to a char, which loses anything outside the narrow range, such as the
// Chinese marks in range texts. That is enough for failure messages; assertions on content compare
// the wide text itself.
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

// Fitting a fraction step by step, without shortcuts: denominators sfm·k upwards, whole parts
// from the value's own downwards; a whole part the filter refuses is passed over, and when
// only proper forms are allowed a denominator ends at the first whole part below the value's.
bool ReferenceFit(const FSRange& range, const FengShu& f, FengShu& out,
                  const std::set<std::wstring>& used) {
    // Starting from the simplest form makes the result independent of how the caller wrote the
    // value: 6/4 and 3/2 run through the same multiples k.
    const FengShu s = f.GetSimplest();
    const ZSRange &w = range.m_ZS, &n = range.m_FZ, &d = range.m_FM;
    // The low three bits say how numerator and denominator may relate: 1 below, 2 equal, 4 above.
    // They can be combined, and bit 8 asks for lowest terms.
    const int flags = range.m_C, rel = flags & 7;
    // Early refusal unless one permitted relation could work. A proper form needs the value's own
    // whole part to be no higher than the range's end, an equal one needs a whole value, and an
    // improper one needs room for a smaller whole part: 1&1/2 can only become 0&3/2 if the range
    // starts at 0 or lower.
    if (!(((flags & 1) && s.m_ZhengShu <= w.m_to) || ((flags & 2) && s.m_FengZi == 0) ||
          ((flags & 4) && s.m_ZhengShu > w.m_from)))
        return false;
    // Each form of the value has a denominator that is a multiple of the simplest one, so with
    // simplest denominator 2 and an upper bound of 8 only k = 1 to 4 need trying.
    int64_t kmax = d.m_to / s.m_FengMu;
    // For k above 1 the numerator and denominator share the factor k, so lowest terms leave only k
    // = 1.
    if (flags & 8)
        kmax = std::min<int64_t>(kmax, 1);
    for (int64_t k = 1; k <= kmax; ++k) {
        const int64_t den = s.m_FengMu * k;
        if (!d.Contains(den))
            continue;
        // A whole part above the value's own would need a negative numerator, so the walk starts
        // at the smaller of that and the range's end and goes down.
        for (int64_t i = std::min<int64_t>(s.m_ZhengShu, w.m_to); i >= w.m_from; --i) {
            if (!w.PassFilter(i))
                continue;
            // Each step down moves one whole into the numerator, which then reaches at least the
            // denominator. No lower whole part can give a proper form, so the next denominator is
            // tried.
            if (rel == 1 && i < s.m_ZhengShu)
                break;
            // At the value's own whole part the numerator is still below the denominator, which a
            // search for improper forms alone cannot use.
            if (rel == 4 && i == s.m_ZhengShu)
                continue;
            // The wholes given up are turned into parts and the sum is scaled by k. For 11&1/3
            // with i = 9 and k = 1 this is (2 * 3 + 1) * 1 = 7, the form 9&7/3.
            const int64_t num = ((s.m_ZhengShu - i) * s.m_FengMu + s.m_FengZi) * k;
            if (!n.Contains(num))
                continue;
            const FengShu c =
                Raw(static_cast<int>(i), static_cast<int>(num), static_cast<int>(den));
            // The set is only read here. A caller who wants the next form must add the text first,
            // which the fitting under test does when it succeeds.
            if (c.MatchCondition(flags) && !used.count(c.GetText())) {
                out = c;
                return true;
            }
        }
    }
    return false;
}

}  // namespace

class RationalTest : public WithService {};

// Kinds are 1 integer, 2 decimal, 3 fraction and 4 text. The number after a colon counts the
// recurring places at the end, so 0.3:1 is one third. Input that starts like a number but breaks
// its rules is refused, while input such as a lone minus sign falls back to text.
TEST_F(RationalTest, ParseTable) {
    struct Case {
        std::wstring text;
        bool ok;
        int kind;
        std::wstring shown;
    };
    const Case cases[] = {
        {L" 12 ", true, 1, L"12"},       {L"-3", true, 1, L"-3"},
        {L"\t7\n", true, 1, L"7"},       {L"1.5", true, 2, L"1.5"},
        {L"0.3:1", true, 2, L"0.3:1"},   {L"1&1/2", true, 3, L"1&1/2"},
        {L"abc", true, 4, L"abc"},       {L"-", true, 4, L"-"},
        {L"a.b", true, 2, L"a.b"},  // a decimal in text form
        {L"x&y/z", true, 3, L"x&y/z"},   {L"1.x", false, 0, L""},
        {L"99999999999", false, 0, L""},  // beyond int
        {L"0.5:3", false, 0, L""},        // more recurring places than places
        {L"1&2/0", false, 0, L""},       {L"1&2", false, 0, L""},
    };
    for (const Case& c : cases) {
        // Starting from 42 and not from a default makes it visible if a failed parse writes to the
        // value.
        YLS v(42);
        ASSERT_EQ(v.Parse(c.text), c.ok) << Narrow(c.text);
        if (!c.ok) {
            EXPECT_EQ(v.WO, 1);
            EXPECT_EQ(v.ZS, 42);  // untouched
            EXPECT_FALSE(YLS::IsNumberText(c.text));
            continue;
        }
        EXPECT_EQ(v.WO, c.kind) << Narrow(c.text);
        EXPECT_EQ(v.GetText(), c.shown);
        // The number test is false for plain text even though that parses, and true for a.b and
        // x&y/z, because it follows the kind and not the presence of digits.
        EXPECT_EQ(YLS::IsNumberText(c.text), c.kind != 4) << Narrow(c.text);
    }
}

// Saves and reloads one value of each kind, with a recurring decimal as an extra case, and
// compares kind and shown text.
TEST_F(RationalTest, NodeForms) {
    YLS text;
    ASSERT_TRUE(text.Parse(L"\u5C0F\u660E"));  // 小明
    for (const YLS& v : {YLS(-7), Parsed(L"3.05"), Parsed(L"0.16:1"), Parsed(L"2&3/8"), text}) {
        serialize_utf8 node("V");
        v.Save(&node);
        YLS back;
        ASSERT_TRUE(back.Load(&node));
        EXPECT_EQ(back.WO, v.WO);
        EXPECT_EQ(back.GetText(), v.GetText());
    }
    // Only the part in force is written.
    serialize_utf8 node("V");
    Parsed(L"0.5").Save(&node);
    EXPECT_EQ(node.get_attr("WO"), "2");
    EXPECT_EQ(node.get_attr("ZS"), "");
    EXPECT_NE(node.find_child("XS"), nullptr);
    EXPECT_EQ(node.find_child("FS"), nullptr);

    // Broken parts are refused and change nothing.
    YLS target(5);
    serialize_utf8 bad("V");
    bad.set_attr_int("WO", 2);
    serialize_utf8* xs = bad.add_child("XS");
    // X holds the decimal digits and B their count, as in 3.05 with X 5 and B 2. A value of 100
    // does not fit in two places, so the load throws.
    xs->set_attr_int("X", 100);
    xs->set_attr_int("B", 2);
    EXPECT_EQ(Thrown([&] { target.Load(&bad); }), 713057);
    serialize_utf8 bad2("V");
    bad2.set_attr_int("WO", 3);
    // A denominator of 0 throws the same number as a division by zero does.
    bad2.add_child("FS")->set_attr_int("FM", 0);
    EXPECT_EQ(Thrown([&] { target.Load(&bad2); }), 713059);
    // Checked after both failed loads, so this covers the kind as well as the integer: neither
    // load may switch the kind before its part has passed.
    EXPECT_EQ(target.WO, 1);
    EXPECT_EQ(target.ZS, 5);
    EXPECT_FALSE(target.Load(nullptr));
}

TEST_F(RationalTest, ComparisonsAndPredicates) {
    EXPECT_FALSE(YLS(2) == Parsed(L"2.0"));  // different kinds
    EXPECT_TRUE(Parsed(L"0.5") == Parsed(L"0.50"));
    EXPECT_FALSE(YLS(1) == YLS(FengShu(1, 0, 1)));
    EXPECT_FALSE(Parsed(L"1&1/2") == Parsed(L"1&2/4"));  // fractions as stored
    EXPECT_TRUE(Parsed(L"abc") == Parsed(L" abc"));
    // Two values with the same content but a kind outside the known ones do not count as equal.
    YLS odd(1), odd2(1);
    odd.WO = odd2.WO = 7;
    EXPECT_FALSE(odd == odd2);

    EXPECT_TRUE(Parsed(L"1&1/2") < Parsed(L"1.6"));
    EXPECT_TRUE(Parsed(L"0.5") < Parsed(L"1&0/2"));
    EXPECT_FALSE(Parsed(L"1.6") < Parsed(L"1&1/2"));
    EXPECT_TRUE(Parsed(L"0&-1/4") < YLS(0));

    struct Case {
        YLS v;
        bool one, zero, negative;
    };
    // The predicates go by value and not by stored form: 0&4/4 is one, 0&0/9 is zero, and 0&-1/4
    // is negative although its whole part is 0.
    const Case cases[] = {
        {YLS(1), true, false, false},
        {YLS(0), false, true, false},
        {YLS(-2), false, false, true},
        {Parsed(L"1.0"), true, false, false},
        {Parsed(L"0.00"), false, true, false},
        {Parsed(L"-1.5"), false, false, true},
        {Parsed(L"0&4/4"), true, false, false},
        {Parsed(L"0&0/9"), false, true, false},
        {Parsed(L"0&-1/4"), false, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.v.IsOne(), c.one) << Narrow(c.v.GetText());
        EXPECT_EQ(c.v.IsZero(), c.zero) << Narrow(c.v.GetText());
        EXPECT_EQ(c.v.IsNegative(), c.negative) << Narrow(c.v.GetText());
    }
}

// Runs through all ordered pairs of 17 values, 7 integers and 10 parsed texts, which include zeros
// in two forms, recurring decimals, an improper fraction and a negative whole part with a positive
// numerator.
TEST_F(RationalTest, ArithmeticMatchesExactRationals) {
    std::vector<YLS> values;
    for (int n = -3; n <= 3; ++n)
        values.push_back(YLS(n));
    for (const wchar_t* t : {L"0.5", L"0.25", L"0.3:1", L"1.16:1", L"2.0", L"0&2/3", L"1&1/4",
                             L"-1&1/2", L"0&7/3", L"0&0/5"})
        values.push_back(Parsed(t));
    for (const YLS& a : values) {
        for (const YLS& b : values) {
            const FengShu x = a.ToFengShu(), y = b.ToFengShu();
            // Results are fractions even for two integers, which is why the checks below can read
            // FS without asking for the kind.
            for (const YLS& r : {YLS::Add(a, b), YLS::Sub(a, b), YLS::Mul(a, b)})
                ASSERT_EQ(r.WO, 3);
            EXPECT_TRUE(SameValue(YLS::Add(a, b).FS, x.Add(y)));
            EXPECT_TRUE(SameValue(YLS::Sub(a, b).FS, x.Sub(y)));
            const auto xv = ValueOf(x), yv = ValueOf(y);
            const auto sum = ValueOf(YLS::Add(a, b).FS);
            // The expected sum is (a * d + c * b) / (b * d) for a/b and c/d. Both sides are
            // multiplied out, so the check needs neither division nor a reduced result.
            EXPECT_EQ(sum.first * xv.second * yv.second,
                      (xv.first * yv.second + yv.first * xv.second) * sum.second);
            const auto prod = ValueOf(YLS::Mul(a, b).FS);
            EXPECT_EQ(prod.first * xv.second * yv.second, xv.first * yv.first * prod.second);
            if (b.IsZero()) {
                EXPECT_EQ(Thrown([&] { YLS::Div(a, b); }), 713059);
            } else {
                const auto quot = ValueOf(YLS::Div(a, b).FS);
                // The divisor's numerator may be negative here. That does no harm to an equality,
                // unlike the less-than below, which relies on ValueOf giving positive
                // denominators.
                EXPECT_EQ(quot.first * xv.second * yv.first, xv.first * yv.second * quot.second);
            }
            EXPECT_EQ(a < b, xv.first * yv.second < yv.first * xv.second);
        }
    }
    YLS broken = Parsed(L"0.5");
    // Writing the field directly goes past the checks of parsing, so this shows that the
    // arithmetic checks its operands itself.
    broken.XS.X = 100;  // breaks its digits
    EXPECT_EQ(Thrown([&] { YLS::Mul(broken, YLS(1)); }), 713057);
    // Twice INT_MAX does not fit an int, and the operation throws instead of wrapping round.
    EXPECT_EQ(Thrown([&] { YLS::Mul(YLS(INT_MAX), YLS(2)); }), 713056);
}

// A fraction turns into a decimal only if its digits can be held: 1/7 has a period of six and
// converts, 1/17 has a period of sixteen and is refused with its kind unchanged. An integer
// reports success and stays an integer.
TEST_F(RationalTest, ConversionsAndWeights) {
    YLS quarter = Parsed(L"0&1/4");
    EXPECT_TRUE(quarter.FractionToDecimal());
    EXPECT_EQ(quarter.WO, 2);
    EXPECT_EQ(quarter.GetText(), L"0.25");
    YLS seventh = Parsed(L"0&1/7");
    EXPECT_TRUE(seventh.FractionToDecimal());
    EXPECT_EQ(seventh.GetText(), L"0.142857:6");
    YLS seventeenth = Parsed(L"0&1/17");
    EXPECT_FALSE(seventeenth.FractionToDecimal());
    EXPECT_EQ(seventeenth.WO, 3);
    YLS three(3);
    EXPECT_TRUE(three.FractionToDecimal());
    EXPECT_EQ(three.WO, 1);

    const std::pair<YLS, int> weights[] = {
        {YLS(35), 7},          {YLS(3500), 11},      {YLS(0), 0},
        {YLS(-5), 0},          {Parsed(L"3.05"), 7},  // X 5: 3, Z 3: 2, CB 0, B 2
        {Parsed(L"1&3/4"), 4},                        // 4: 2, 3: 2, 1: 0
        {Parsed(L"abc"), 0},
    };
    for (const auto& [v, w] : weights)
        EXPECT_EQ(v.GetWeight(), w) << Narrow(v.GetText());

    YLS d;
    // Setting the decimal part also switches the kind; without that the conversion below would
    // read another part.
    d.SetXiaoShu(XiaoShu(2, L"5"));
    EXPECT_EQ(d.WO, 2);
    EXPECT_EQ(d.ToFengShu().GetText(), L"2&1/2");
    EXPECT_EQ(YLS(4).ToFengShu().GetText(), L"4&0/1");
}

TEST_F(RationalTest, ResultOptions) {
    // Sets just the listed switches on fresh options and returns kind and text together, since a
    // text alone would not show that 3.00 had become an integer.
    auto apply = [](const std::wstring& text, std::initializer_list<YouHuaSt::Switch> on) {
        YouHuaSt yh;
        for (YouHuaSt::Switch s : on)
            yh.Set(s, 1);
        YLS v = Parsed(text);
        v.ApplyYouHua(yh);
        return std::make_pair(v.WO, v.GetText());
    };
    using R = std::pair<int, std::wstring>;
    EXPECT_EQ(apply(L"2.50", {YouHuaSt::kE0}), R(2, L"2.5"));
    EXPECT_EQ(apply(L"3.00", {YouHuaSt::kE0}), R(1, L"3"));
    EXPECT_EQ(apply(L"0.10:1", {YouHuaSt::kE0}), R(2, L"0.10:1"));  // recurring keeps digits
    // With denominator 1 the numerator joins the whole part, 2 + 3 = 5. The same sum for INT_MAX
    // and 1 leaves the int range and throws further down.
    EXPECT_EQ(apply(L"2&3/1", {YouHuaSt::kFM1}), R(1, L"5"));
    EXPECT_EQ(apply(L"4&0/7", {YouHuaSt::kFZ0}), R(1, L"4"));
    // With both directions on, the decimal becomes a fraction and is not turned back, so one
    // application converts at most once here.
    EXPECT_EQ(apply(L"0.25", {YouHuaSt::kX3F, YouHuaSt::kF3X}), R(3, L"0&1/4"));
    EXPECT_EQ(apply(L"0&1/4", {YouHuaSt::kF3X}), R(2, L"0.25"));
    EXPECT_EQ(apply(L"0&1/17", {YouHuaSt::kF3X}), R(3, L"0&1/17"));
    EXPECT_EQ(apply(L"0.5", {YouHuaSt::kX3F, YouHuaSt::kE0}), R(3, L"0&1/2"));
    EXPECT_EQ(apply(L"a.b", {YouHuaSt::kX3F, YouHuaSt::kE0}), R(2, L"a.b"));  // text forms stay
    YLS big(FengShu(INT_MAX, 1, 1));
    YouHuaSt fm1;
    fm1.Set(YouHuaSt::kFM1, 1);
    EXPECT_EQ(Thrown([&] { big.ApplyYouHua(fm1); }), 713056);

    // The random conversions: both outcomes occur, and F2X only gives short terminating decimals.
    crt_srand(4242);
    // Sets keep each distinct outcome once, so a set of exactly two members proves that both
    // outcomes came up in 200 draws and that no third one did. 1/32 is 0.03125, too long to be
    // converted, and 1/3 recurs.
    std::set<R> x2f, f2x, f2xLong, f2xRecurring;
    for (int i = 0; i < 200; ++i) {
        x2f.insert(apply(L"0.5", {YouHuaSt::kX2F}));
        f2x.insert(apply(L"0&1/8", {YouHuaSt::kF2X}));
        f2xLong.insert(apply(L"0&1/32", {YouHuaSt::kF2X}));
        f2xRecurring.insert(apply(L"0&1/3", {YouHuaSt::kF2X}));
    }
    EXPECT_EQ(x2f, (std::set<R>{R(2, L"0.5"), R(3, L"0&1/2")}));
    EXPECT_EQ(f2x, (std::set<R>{R(2, L"0.125"), R(3, L"0&1/8")}));
    EXPECT_EQ(f2xLong, (std::set<R>{R(3, L"0&1/32")}));
    EXPECT_EQ(f2xRecurring, (std::set<R>{R(3, L"0&1/3")}));
}

TEST_F(RationalTest, RangeKindsAndNodeForms) {
    YLSRange range;
    EXPECT_EQ(range.WO, 3);
    // An unknown kind number is read as a fraction range, the same kind a new range starts with.
    range.WO = 9;
    EXPECT_EQ(range.Kind(), 3);

    const YLSRange decimal(XSRange(2, 0, ZSRange(0, 3), ZSRange(5, 95)));
    serialize_utf8 node("RG");
    decimal.Save(&node);
    EXPECT_EQ(node.get_attr("WO"), "2");
    ASSERT_EQ(node.children().size(), 1u);
    EXPECT_EQ(node.children()[0]->get_name(), "XS");
    YLSRange back;
    ASSERT_TRUE(back.Load(&node));
    EXPECT_EQ(back.WO, 2);
    EXPECT_EQ(back.GetText(), decimal.GetText());
    // The whole numbers around the range: decimals with whole part 3 reach beyond 3, so the upper
    // end becomes 4. The fraction range below goes from 2 to 3 in the same way.
    EXPECT_EQ(back.GetIntRange().GetText(), L"[0, 4]");

    // The lower end lies above the upper one, so the range is empty. Saving must throw before it
    // writes, which the missing kind attribute afterwards confirms.
    const YLSRange integer(ZSRange(5, 4));
    serialize_utf8 out("RG");
    EXPECT_EQ(Thrown([&] { integer.Save(&out); }), 713055);
    EXPECT_EQ(Thrown([&] { integer.Save(nullptr); }), 713055);  // checked even without a node
    EXPECT_EQ(out.get_attr("WO"), "");

    // A load that fails its check changes nothing.
    serialize_utf8 bad("RG");
    bad.set_attr_int("WO", 3);
    serialize_utf8* fs = bad.add_child("FS");
    fs->add_child("FZ")->set_attr_int("F", 50);
    fs->find_child("FZ")->set_attr_int("T", 60);
    EXPECT_EQ(Thrown([&] { back.Load(&bad); }), 713060);
    EXPECT_EQ(back.WO, 2);

    // Flags 9 are 8 for lowest terms plus 1 for proper, and both appear as marks at the end of the
    // range's text.
    const YLSRange fraction(Fractions(ZSRange(1, 2), ZSRange(1, 9), ZSRange(2, 10), 9));
    EXPECT_EQ(fraction.GetIntRange().GetText(), L"[1, 3]");
    EXPECT_EQ(fraction.GetText(), L"[1, 2]&&[1, 9]/[2, 10]\u7B80\uFF1C");

    // Narrowing keeps filters; an empty result is found when it is checked.
    YLSRange filtered(Filtered(0, 50, "0_1;"));
    const YLSRange cut = filtered.NarrowToIntRange(ZSRange(5, 30));
    EXPECT_EQ(cut.GetText(), L"[5,\u6EE430]");
    // Each kind has its own error number for a range that fails its check: 713055 for integers,
    // 713058 for decimals and 713060 for fractions.
    EXPECT_EQ(Thrown([&] { filtered.NarrowToIntRange(ZSRange(60, 70)).IsValid(); }), 713055);
    EXPECT_EQ(Thrown([&] { decimal.NarrowToIntRange(ZSRange(60, 70)).IsValid(); }), 713058);
    EXPECT_EQ(Thrown([&] { fraction.NarrowToIntRange(ZSRange(60, 70)).IsValid(); }), 713060);

    YLS v;
    for (unsigned int seed = 0; seed < 10; ++seed) {
        crt_srand(seed);
        ASSERT_TRUE(filtered.Rand(v));
        EXPECT_EQ(v.WO, 1);
        EXPECT_EQ(v.ZS % 10, 0);
        // The decimal and fraction ranges are const, so each draw works on a copy.
        YLSRange d = decimal;
        ASSERT_TRUE(d.Rand(v));
        EXPECT_EQ(v.WO, 2);
        YLSRange f = fraction;
        ASSERT_TRUE(f.Rand(v));
        EXPECT_EQ(v.WO, 3);
        EXPECT_TRUE(v.FS.MatchCondition(9));
    }

    // Only the bounds are taken over; the filter mark in the text shows that the filter stays.
    filtered.SetBounds(YLSRange(ZSRange(7, 8)));
    EXPECT_EQ(filtered.GetText(), L"[7,\u6EE48]");
}

// The set is carried from call to call on purpose, so the order of the calls matters: moving or
// dropping one changes which form the next returns.
TEST_F(RationalTest, FitValueTable) {
    std::set<std::wstring> used;
    YLS out;
    // Of the denominators 4 to 8 only 4, 6 and 8 are multiples of 2, so 1/2 has exactly three
    // forms here and the fourth call finds none.
    const YLSRange halves(Fractions(ZSRange(0, 0), ZSRange(1, 10), ZSRange(4, 8), 1));
    ASSERT_TRUE(halves.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0&2/4");
    ASSERT_TRUE(halves.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0&3/6");  // a used text is never given twice
    ASSERT_TRUE(halves.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0&4/8");
    EXPECT_FALSE(halves.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_EQ(used.size(), 3u);
    used.clear();
    // In lowest terms 1/2 has denominator 2 alone, which lies below 4. The failed call must leave
    // the set empty.
    const YLSRange lowest(Fractions(ZSRange(0, 0), ZSRange(1, 10), ZSRange(4, 8), 9));
    EXPECT_FALSE(lowest.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_TRUE(used.empty());

    // The same value 3/2 gives different forms by flag: improper ones keep whole part 0 and yield
    // 3/2 and 6/4, while the proper range after it moves a whole out and yields 1&1/2.
    const YLSRange improper(Fractions(ZSRange(0, 1), ZSRange(1, 10), ZSRange(2, 4), 4));
    ASSERT_TRUE(improper.FitValue(FengShu(0, 3, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0&3/2");
    ASSERT_TRUE(improper.FitValue(FengShu(0, 3, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0&6/4");
    const YLSRange proper(Fractions(ZSRange(0, 2), ZSRange(1, 10), ZSRange(2, 4), 1));
    ASSERT_TRUE(proper.FitValue(FengShu(0, 3, 2), out, used));
    EXPECT_EQ(out.GetText(), L"1&1/2");

    used.clear();
    const YLSRange ints(ZSRange(0, 5));
    ASSERT_TRUE(ints.FitValue(FengShu(0, 6, 3), out, used));
    EXPECT_EQ(out.WO, 1);
    EXPECT_EQ(out.ZS, 2);
    EXPECT_FALSE(ints.FitValue(FengShu(0, 6, 3), out, used));  // "2" is used
    EXPECT_FALSE(ints.FitValue(FengShu(0, 5, 2), out, used));
    EXPECT_FALSE(ints.FitValue(FengShu(9, 0, 1), out, used));
    // Whether a value can fit at all, whatever is used.
    EXPECT_TRUE(ints.CanFit(FengShu(0, 6, 3)));
    EXPECT_FALSE(ints.CanFit(FengShu(0, 5, 2)));
    EXPECT_FALSE(ints.CanFit(FengShu(9, 0, 1)));

    const YLSRange decimals(XSRange(2, 0, ZSRange(0, 0), ZSRange(0, 99)));
    ASSERT_TRUE(decimals.FitValue(FengShu(0, 1, 4), out, used));
    EXPECT_EQ(out.GetText(), L"0.25");
    ASSERT_TRUE(decimals.FitValue(FengShu(0, 1, 2), out, used));
    EXPECT_EQ(out.GetText(), L"0.50");                             // widened to the range's places
    EXPECT_FALSE(decimals.FitValue(FengShu(0, 1, 3), out, used));  // recurring
    EXPECT_FALSE(decimals.FitValue(FengShu(0, 1, 8), out, used));  // three places
    EXPECT_TRUE(decimals.CanFit(FengShu(0, 1, 2)));
    EXPECT_FALSE(decimals.CanFit(FengShu(0, 1, 3)));
    EXPECT_FALSE(decimals.CanFit(FengShu(0, 1, 8)));
}

// A fraction range fits a value by trying its forms one multiple of the lowest denominator
// after another: without lowest terms and with a numerator filter that admits none, a billion
// forms of 1/2. The search counts them down the countdown, ends once its stop says over and
// takes nothing; without an "over" it answers as it always did.
TEST_F(RationalTest, FittingAFractionAsksItsStopWhileItTriesForms) {
    // Denominators up to INT_MAX allow k up to 1073741823, so without a stop these calls would
    // have to go through all those multiples before answering no.
    const YLSRange none(
        Fractions(ZSRange(0, 0), Filtered(0, INT_MAX, "9_8;"), ZSRange(1, INT_MAX), 1));
    const FengShu half(0, 1, 2);
    // The second number is the ask at which the stop says over, and 0 means it does not. An exact
    // count of asks shows that the search ended right there and did not ask again.
    CountedStop canFit{0, 2};
    ZSRange::StopCountdown first(canFit.Stop());
    EXPECT_FALSE(none.CanFit(half, first));
    EXPECT_EQ(canFit.asks, 2);
    std::set<std::wstring> used;
    YLS out;
    CountedStop fit{0, 3};
    ZSRange::StopCountdown second(fit.Stop());
    EXPECT_FALSE(none.FitValue(half, out, used, second));
    EXPECT_EQ(fit.asks, 3);
    EXPECT_TRUE(used.empty());

    // 1/2 as 0&2/4, 0&3/6, ... up to a numerator of 200,000 (its units digit not 0), each form
    // once, as without a stop.
    const YLSRange some(
        Fractions(ZSRange(0, 0), Filtered(1, 200000, "0_1022;"), ZSRange(2, 400000), 1));
    CountedStop never{0, 0};
    std::set<std::wstring> plain, asked;
    // Two sets grow side by side, one by calls with a countdown and one by calls without.
    // Comparing them after each step shows that asking changes neither the forms nor their order.
    for (;;) {
        ZSRange::StopCountdown countdown(never.Stop());
        ASSERT_TRUE(some.CanFit(half, countdown));
        if (!some.FitValue(half, out, asked, countdown))
            break;
        ASSERT_TRUE(some.FitValue(half, out, plain));
        ASSERT_EQ(asked, plain);
        if (asked.size() == 50)
            break;
    }
    EXPECT_EQ(asked.size(), 50u);
}

// Every form i&n/d of the value within the part ranges and their filters that meets the
// flags (numerators from 0 up).
std::set<std::wstring> EveryForm(const FSRange& r, const FengShu& value) {
    std::set<std::wstring> forms;
    for (int64_t i = r.m_ZS.m_from; i <= r.m_ZS.m_to; ++i)
        for (int64_t n = r.m_FZ.m_from; n <= r.m_FZ.m_to; ++n)
            for (int64_t d = std::max<int64_t>(r.m_FM.m_from, 1); d <= r.m_FM.m_to; ++d) {
                const FengShu c =
                    Raw(static_cast<int>(i), static_cast<int>(n), static_cast<int>(d));
                // The loops cover only the bounds; Contains brings in the filters. Starting
                // denominators at 1 keeps zero out of the value comparison.
                if (r.Contains(c) && c.MatchCondition(r.m_C) && SameValue(c, value))
                    forms.insert(c.GetText());
            }
    return forms;
}

// What fits comes out, each form once, and nothing else: FitValue called until it gives up
// yields exactly the forms that brute force finds.
TEST_F(RationalTest, FractionFitGivesEveryFormThatFitsAndNoOther) {
    const std::string noOne = "0_1021;";    // the units digit 1 refused
    const std::string noZero = "0_1022;";   // 0 refused
    const std::string noThree = "0_1015;";  // 3 refused
    struct Case {
        const char* what;
        FSRange range;
        FengShu value;
        size_t forms;
    };
    // Worked through for 11&1/3 with whole parts 8 to 12 and improper forms only: 11 leaves the
    // numerator below the denominator, 10 is refused for its digit 0, 9 gives 7/3 and 8 gives
    // 10/3, hence two forms.
    const Case cases[] = {
        // Proper forms only: a denominator whose numerator is too small goes on to the next.
        {"proper, a later multiple", Fractions(ZSRange(0, 5), ZSRange(3, 10), ZSRange(2, 8), 1),
         FengShu(1, 1, 2), 2},  // 1&3/6, 1&4/8
        {"proper, no multiple", Fractions(ZSRange(0, 5), ZSRange(3, 10), ZSRange(2, 5), 1),
         FengShu(1, 1, 2), 0},
        {"proper, lowest terms", Fractions(ZSRange(0, 5), ZSRange(3, 10), ZSRange(2, 8), 9),
         FengShu(1, 1, 2), 0},
        // A whole part the filter refuses is passed over.
        {"the own whole part filtered",
         Fractions(Filtered(0, 5, noOne), ZSRange(1, 10), ZSRange(2, 4), 5), FengShu(1, 1, 2),
         2},  // 0&3/2, 0&6/4
        {"the own whole part filtered, proper",
         Fractions(Filtered(0, 5, noOne), ZSRange(1, 10), ZSRange(2, 4), 1), FengShu(1, 1, 2), 0},
        {"improper, a whole part between filtered",
         Fractions(Filtered(8, 12, noZero), ZSRange(1, 40), ZSRange(3, 3), 4), FengShu(11, 1, 3),
         2},  // 9&7/3, 8&10/3
        {"numerator equal to the denominator",
         Fractions(Filtered(0, 5, noThree), ZSRange(1, 10), ZSRange(1, 6), 2), FengShu(3, 0, 1),
         6},  // 2&1/1 to 2&6/6
        {"every relation", Fractions(ZSRange(0, 3), ZSRange(0, 12), ZSRange(1, 6), 7),
         FengShu(1, 1, 3), 4},  // 1&1/3, 1&2/6, 0&4/3, 0&8/6
    };
    for (const Case& c : cases) {
        const std::set<std::wstring> expected = EveryForm(c.range, c.value);
        // The count written in the table guards the brute force itself; otherwise an error that
        // emptied both sides would pass unnoticed.
        EXPECT_EQ(expected.size(), c.forms) << c.what;
        std::set<std::wstring> used, given;
        YLS out;
        // The range is built anew for each call, so progress rests on the used set alone. The size
        // check in the body ends the loop if forms repeat or surplus ones appear.
        while (YLSRange(c.range).FitValue(c.value, out, used)) {
            ASSERT_EQ(out.WO, YLS::kFraction) << c.what;
            EXPECT_TRUE(given.insert(out.FS.GetText()).second) << c.what;
            ASSERT_LE(given.size(), expected.size()) << c.what;
        }
        EXPECT_EQ(given, expected) << c.what;
        EXPECT_EQ(used, expected) << c.what;
    }
}

TEST_F(RationalTest, FitValueAgreesWithTheStepByStepSearch) {
    // Random small ranges with and without filters, against the search without shortcuts.
    crt_srand(777);
    const std::string filters[] = {"", "", "0_1023;", "0_682;", "0_1021;"};
    int found = 0;
    for (int round = 0; round < 3000; ++round) {
        // Both ends are included: pick(0, 4) takes the remainder by 5 and gives 0 to 4, which
        // matches the five filter entries.
        auto pick = [](int lo, int hi) { return lo + crt_rand() % (hi - lo + 1); };
        const int w1 = pick(-3, 3), n1 = pick(0, 6), d1 = pick(1, 5);
        FSRange r = Fractions(Filtered(w1, w1 + pick(0, 4), filters[pick(0, 4)]),
                              Filtered(n1, n1 + pick(0, 30), filters[pick(0, 4)]),
                              Filtered(d1, d1 + pick(0, 8), filters[pick(0, 4)]), pick(1, 15));
        // With false the check reports a bad range by its result, so random combinations that
        // admit nothing are skipped and do not end the test.
        if (!r.IsValid(false))
            continue;
        const YLSRange range(r);
        const FengShu f(pick(-3, 3), pick(0, 12), pick(1, 6));
        std::set<std::wstring> used;
        FengShu any;
        ASSERT_EQ(range.CanFit(f), ReferenceFit(r, f, any, used));
        for (int again = 0; again < 3; ++again) {
            FengShu expected;
            // The reference has to run before the real fit, because a successful fit adds its text
            // to the set and the reference would then look for the following form.
            const bool refFound = ReferenceFit(r, f, expected, used);
            YLS out;
            std::set<std::wstring> before = used;
            ASSERT_EQ(range.FitValue(f, out, used), refFound)
                << Narrow(r.GetText()) << " " << Narrow(f.GetText());
            if (!refFound) {
                // A failed fit must not mark anything as used, or later calls would miss forms
                // that were never handed out.
                EXPECT_EQ(used, before);
                break;
            }
            ASSERT_EQ(out.FS.GetText(), expected.GetText());
            EXPECT_TRUE(SameValue(out.FS, f));
            EXPECT_TRUE(r.Contains(out.FS));
            EXPECT_TRUE(out.FS.MatchCondition(r.m_C));
            ++found;
        }
    }
    // Guards against a run in which nearly all rounds are skipped or unfit, where the agreement
    // above would mean little.
    EXPECT_GT(found, 300);

    // A numerator range far above the value's own numerator: whole parts far below it reach it.
    const FSRange far = Fractions(ZSRange(-1000, 5), ZSRange(500, 510), ZSRange(2, 2), 4);
    std::set<std::wstring> none;
    FengShu expected;
    ASSERT_TRUE(ReferenceFit(far, FengShu(1, 1, 2), expected, none));
    EXPECT_EQ(expected.GetText(), L"-249&501/2");
    YLS out;
    ASSERT_TRUE(YLSRange(far).FitValue(FengShu(1, 1, 2), out, none));
    EXPECT_EQ(out.FS.GetText(), expected.GetText());
}

// The second argument receives the value converted to the range's kind, and the membership test
// applies to that form: 6/3 is tested as the integer 2, while 5/2 has no integer form and is
// refused.
TEST_F(RationalTest, ContainsConvertsToTheRangesKind) {
    YLS work;
    const YLSRange ints(ZSRange(1, 5));
    EXPECT_TRUE(ints.Contains(Parsed(L"0&6/3"), work));
    EXPECT_EQ(work.WO, 1);
    EXPECT_EQ(work.ZS, 2);
    EXPECT_TRUE(ints.Contains(Parsed(L"2.0"), work));
    EXPECT_EQ(work.WO, 1);
    EXPECT_FALSE(YLSRange(ZSRange(0, 10)).Contains(Parsed(L"0&5/2"), work));
    EXPECT_FALSE(YLSRange(Filtered(0, 10, "0_1;")).Contains(YLS(3), work));

    const YLSRange decimals(XSRange(2, 0, ZSRange(0, 5), ZSRange(10, 90)));
    EXPECT_FALSE(decimals.Contains(YLS(3), work));  // an integer never lies in a decimal range
    // The value is widened to the range's two places before its digits are tested, so 0.5 counts
    // as 50 within 10 to 90 and not as 5.
    EXPECT_TRUE(decimals.Contains(Parsed(L"0.5"), work));
    EXPECT_EQ(work.GetText(), L"0.50");
    EXPECT_TRUE(decimals.Contains(Parsed(L"0&1/4"), work));
    EXPECT_EQ(work.GetText(), L"0.25");

    const YLSRange fractions(Fractions(ZSRange(2, 2), ZSRange(0, 0), ZSRange(1, 1), 9));
    EXPECT_TRUE(fractions.Contains(YLS(2), work));
    EXPECT_EQ(work.WO, 3);
    EXPECT_EQ(work.GetText(), L"2&0/1");
    EXPECT_FALSE(fractions.Contains(YLS(3), work));

    YLSRange invalid;
    // Proper forms need a numerator below the denominator, but numerators start at 5 and
    // denominators end at 4. Such a range throws when asked instead of answering no.
    invalid.m_FS = Fractions(ZSRange(0, 0), ZSRange(5, 9), ZSRange(2, 4), 9);
    EXPECT_EQ(Thrown([&] { invalid.Contains(YLS(1), work); }), 713060);
    YLSRange other(ZSRange(0, 9));
    other.WO = 7;
    EXPECT_FALSE(other.Contains(YLS(1), work));
}
