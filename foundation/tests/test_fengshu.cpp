/*
 * Checks a mixed fraction, written whole&numerator/denominator, which is held either as three ints
 * or as three texts. Expected arithmetic results are worked out apart from the class: in 64 bits
 * for small operands, and in 128 bits for parts at the int limits. Operations throw int codes,
 * 713056 when the lowest form does not fit an int and 713059 for a zero denominator, and the tests
 * pin these codes along with the values. Decimal conversion, comparison, condition flags and
 * parsing are checked through tables of cases.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <functional>
#include <iterator>
#include <numeric>
#include <string>
#include <vector>

#include "foundation/records/DecimalDigits.h"
#include "foundation/records/FengShu.h"
#include "testsupport/RawFengShu.h"
#include "testsupport/Thrown.h"

namespace {

// Fills the text fields directly, without Parse, so tests of the text form do not depend on the
// parser.
FengShu Text(const std::wstring& zs, const std::wstring& fz, const std::wstring& fm) {
    FengShu f;
    f.m_bText = true;
    f.m_ZhengShuF = zs;
    f.m_FengZiF = fz;
    f.m_FengMuF = fm;
    return f;
}

// An exact rational num / den, den > 0, for checking results.
struct Exact {
    int64_t num;
    int64_t den;
};

// The fraction is added to the whole part even when that is negative: -1&3/4 gives (-1 * 4 + 3) /
// 4 = -1/4. A negative denominator hands its sign to the numerator, which keeps den > 0.
Exact ValueOf(const FengShu& f) {
    int64_t num = int64_t{f.m_ZhengShu} * f.m_FengMu + f.m_FengZi;
    int64_t den = f.m_FengMu;
    if (den < 0) {
        num = -num;
        den = -den;
    }
    return {num, den};
}

// In this form the whole part is the floor of the value, so the fraction lies in [0, 1) and the
// whole part alone carries the sign: -1/4 is held as -1&3/4.
bool IsLowestMixed(const FengShu& f) {
    // gcd(0, FM) is FM, so a zero numerator needs FM 1.
    return f.m_FengMu > 0 && f.m_FengZi >= 0 && f.m_FengZi < f.m_FengMu &&
           std::gcd(f.m_FengZi, f.m_FengMu) == 1;
}

// Cross-multiplying compares two values without reducing either; the small operands used with it
// keep the products within 64 bits.
bool Same(const Exact& a, const Exact& b) {
    return a.num * b.den == b.num * a.den;
}

::testing::AssertionResult Is(const FengShu& f, int zs, int fz, int fm) {
    // Compares the stored parts, not the value, so 0&2/4 does not pass for 0&1/2.
    if (!f.m_bText && f.m_ZhengShu == zs && f.m_FengZi == fz && f.m_FengMu == fm)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "got " << f.m_ZhengShu << "&" << f.m_FengZi << "/" << f.m_FengMu;
}

}  // namespace

TEST(FengShuNumber, LowestMixedForm) {
    struct Case {
        FengShu in;
        int zs, fz, fm;
    };
    // For 0&3/-6 the value is -1/2, its floor is -1 and the rest is 1/2, hence -1&1/2. The last
    // row is already lowest with the smallest whole part an int holds, so it must come back and
    // not be refused.
    const Case cases[] = {
        {Raw(0, -1, 4), -1, 3, 4},
        {Raw(1, 6, 4), 2, 1, 2},
        {Raw(0, 3, -6), -1, 1, 2},
        {Raw(5, 0, 7), 5, 0, 1},
        {Raw(0, 0, -3), 0, 0, 1},
        {Raw(-2, -9, 3), -5, 0, 1},
        {Raw(INT_MIN, 1, 2), INT_MIN, 1, 2},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(Is(c.in.GetSimplest(), c.zs, c.fz, c.fm));
    // INT_MIN / -1 is 2^31, one more than INT_MAX.
    EXPECT_EQ(Thrown([] { Raw(0, INT_MIN, -1).GetSimplest(); }), 713056);
    // 3/2 carries 1 into a whole part that is already INT_MAX.
    EXPECT_EQ(Thrown([] { Raw(INT_MAX, 3, 2).GetSimplest(); }), 713056);
    // A positive denominator would have to be 2^31 here, which no int holds.
    EXPECT_EQ(Thrown([] { Raw(0, 1, INT_MIN).GetSimplest(); }), 713056);
    EXPECT_EQ(Thrown([] { Raw(1, 1, 0).GetSimplest(); }), 713059);
    EXPECT_EQ(Thrown([] { FengShu(1, 2, 0); }), 713059);
    const FengShu text = Text(L"a", L"b", L"c");
    // A text form has nothing to reduce and comes back with its fields unchanged.
    EXPECT_TRUE(text.GetSimplest().m_bText);
    EXPECT_EQ(text.GetSimplest().m_FengZiF, L"b");
}

TEST(FengShuNumber, ArithmeticMatchesExactRationals) {
    std::vector<FengShu> values;
    // Five whole parts, seven numerators and eight nonzero denominators make 280 values, so 280 *
    // 280 = 78400 pairs, with unreduced parts and negative denominators among them.
    for (int zs = -2; zs <= 2; ++zs)
        for (int fz = -3; fz <= 3; ++fz)
            for (int fm = -4; fm <= 4; ++fm)
                if (fm != 0)
                    values.push_back(Raw(zs, fz, fm));
    int checked = 0;
    for (const FengShu& a : values) {
        const Exact x = ValueOf(a);
        for (const FengShu& b : values) {
            const Exact y = ValueOf(b);
            const struct {
                FengShu result;
                Exact expected;
            } results[] = {
                {a.Add(b), {x.num * y.den + y.num * x.den, x.den * y.den}},
                {a.Sub(b), {x.num * y.den - y.num * x.den, x.den * y.den}},
                {a.Mul(b), {x.num * y.num, x.den * y.den}},
            };
            // Both checks are needed: a result can have the right value and not be reduced, or be
            // well formed and have the wrong value.
            for (const auto& r : results) {
                ASSERT_TRUE(IsLowestMixed(r.result));
                ASSERT_TRUE(Same(ValueOf(r.result), r.expected));
            }
            if (y.num == 0) {
                ASSERT_EQ(Thrown([&] { a.Div(b); }), 713059);
            } else {
                const FengShu q = a.Div(b);
                // A negative divisor makes x.den * y.num negative, so the sign moves to the
                // numerator to keep the den > 0 rule of Exact.
                Exact e{x.num * y.den, x.den * y.num};
                if (e.den < 0)
                    e = {-e.num, -e.den};
                ASSERT_TRUE(IsLowestMixed(q));
                ASSERT_TRUE(Same(ValueOf(q), e));
            }
            ++checked;
        }
    }
    EXPECT_GT(checked, 60000);
}

TEST(FengShuNumber, ArithmeticNeedsNo32BitIntermediates) {
    // Products and sums whose intermediates pass 2^31 while the results are small.
    EXPECT_TRUE(Is(Raw(0, 65537, 131072).Mul(Raw(0, 65536, 65537)), 0, 1, 2));
    EXPECT_TRUE(Is(Raw(0, 1, 65536).Add(Raw(0, 65535, 65536)), 1, 0, 1));
    EXPECT_TRUE(Is(Raw(INT_MAX, 0, 1).Sub(Raw(INT_MAX, 0, 1)), 0, 0, 1));
    EXPECT_TRUE(Is(Raw(0, 1, 50000).Div(Raw(0, 1, 50000)), 1, 0, 1));
    // Results that do not fit an int are refused.
    EXPECT_EQ(Thrown([] { Raw(INT_MAX, 0, 1).Mul(Raw(2, 0, 1)); }), 713056);
    // The result 1/2500000000 is already in lowest terms, so no reduction can bring its
    // denominator under INT_MAX.
    EXPECT_EQ(Thrown([] { Raw(0, 1, 50000).Mul(Raw(0, 1, 50000)); }), 713056);
    EXPECT_EQ(Thrown([] { Raw(INT_MAX, 0, 1).Add(Raw(1, 0, 1)); }), 713056);
    // An operand with denominator 0 is refused before anything is computed.
    EXPECT_EQ(Thrown([] { Raw(1, 0, 1).Mul(Raw(1, 1, 0)); }), 713059);
}

namespace {

using Wide = __int128;

// The outcome of an operation worked out apart from FengShu: the lowest mixed form, or the
// code it throws.
struct Outcome {
    // Zero means that nothing was thrown; with any other code the parts below keep their defaults
    // and mean nothing.
    int thrown = 0;
    int zs = 0, fz = 0, fm = 1;
};

Outcome Reference(Wide num, Wide den) {
    if (den == 0)
        return {713059};
    if (den < 0) {
        num = -num;
        den = -den;
    }
    // C++ division rounds toward zero, so a negative rest is moved up by one denominator to reach
    // the floor. For -22/3 it gives -7 and -1, which become -8 and 2, that is -8&2/3.
    Wide whole = num / den, rest = num % den;
    if (rest < 0) {
        whole -= 1;
        rest += den;
    }
    // Euclid's algorithm leaves the gcd in a. A zero rest leaves den itself there, so a whole
    // value ends with denominator 1, and a is never zero because den is positive.
    Wide a = rest, b = den;
    while (b != 0) {
        const Wide t = a % b;
        a = b;
        b = t;
    }
    rest /= a;
    den /= a;
    auto fits = [](Wide v) { return v >= INT_MIN && v <= INT_MAX; };
    // The range is tested only after reducing, so large intermediate values alone do not count as
    // a refusal.
    if (!fits(whole) || !fits(rest) || !fits(den))
        return {713056};
    return {0, static_cast<int>(whole), static_cast<int>(rest), static_cast<int>(den)};
}

// Turns a thrown int into a value, so results and refusals can be compared in one table;
// exceptions of other types pass through.
Outcome OutcomeOf(const std::function<FengShu()>& op) {
    try {
        const FengShu f = op();
        return {0, f.m_ZhengShu, f.m_FengZi, f.m_FengMu};
    } catch (int code) {
        return {code};
    }
}

}  // namespace

// Whole values, small fractions and parts at the int limits, where the arithmetic takes its
// short ways (no division for whole values, 64-bit division and gcd where the parts fit) and
// where it must take the 128-bit one: every result and every throw is the exact one.
TEST(FengShuNumber, ShortWaysAgreeWithExactArithmetic) {
    // 46341 is the smallest int whose square, 2147488281, passes INT_MAX, and 65536 squared is
    // 2^32; with the limits and their neighbours they sit where 32-bit arithmetic stops being
    // enough.
    const int big[] = {0, 1, -1, 2, 7, 46341, 65536, INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1};
    std::vector<FengShu> values;
    for (int n : big)
        values.push_back(Raw(n, 0, 1));  // whole values
    const FengShu fractions[] = {
        Raw(0, 1, 2),
        Raw(3, 2, 3),
        Raw(-5, 7, -3),

        Raw(2, 0, -1),
        Raw(0, 0, 5),
        Raw(0, INT_MIN, -1),
        Raw(INT_MIN, 1, INT_MIN),
        Raw(INT_MAX, 1, 2),
        Raw(0, INT_MAX, 2),
        Raw(INT_MAX, INT_MAX - 1, INT_MAX),
        Raw(INT_MIN, INT_MIN, INT_MIN),
        Raw(1, 1, 65536),
        Raw(-1, 65535, 65536),
    };
    values.insert(values.end(), std::begin(fractions), std::end(fractions));
    // Parts are compared only when no throw is expected, since a refused operation has none.
    auto same = [](const Outcome& got, const Outcome& want) {
        return got.thrown == want.thrown &&
               (want.thrown != 0 || (got.zs == want.zs && got.fz == want.fz && got.fm == want.fm));
    };
    for (const FengShu& a : values) {
        // p/q is the exact value of a, with |p| close to 2^62 at most; p * r then stays near
        // 2^124, within the signed 128-bit range.
        const Wide p = Wide(a.m_ZhengShu) * a.m_FengMu + a.m_FengZi, q = a.m_FengMu;
        for (const FengShu& b : values) {
            const Wide r = Wide(b.m_ZhengShu) * b.m_FengMu + b.m_FengZi, s = b.m_FengMu;
            // Only the result decides a refusal, not the operands. Raw(0, INT_MIN, -1) is 2^31 and
            // has no lowest form in ints, yet subtracting 1 from it must give INT_MAX.
            const struct {
                const char* op;
                Outcome got;
                Outcome want;
            } rows[] = {
                {"+", OutcomeOf([&] { return a.Add(b); }), Reference(p * s + r * q, q * s)},
                {"-", OutcomeOf([&] { return a.Sub(b); }), Reference(p * s - r * q, q * s)},
                {"*", OutcomeOf([&] { return a.Mul(b); }), Reference(p * r, q * s)},
                {"/", OutcomeOf([&] { return a.Div(b); }), Reference(p * s, q * r)},
            };
            for (const auto& row : rows)
                ASSERT_TRUE(same(row.got, row.want))
                    << a.GetText() << " " << row.op << " " << b.GetText() << ": got "
                    << row.got.thrown << " " << row.got.zs << "&" << row.got.fz << "/" << row.got.fm
                    << ", want " << row.want.thrown << " " << row.want.zs << "&" << row.want.fz
                    << "/" << row.want.fm;
        }
        // The sign tests agree with the lowest mixed form, throws included.
        const Outcome lowest = Reference(p, q);
        // The bool is wrapped in a whole value so that OutcomeOf can also catch what the test
        // throws. Even a sign test must refuse a value such as 2^31, whose lowest form does not
        // fit.
        const Outcome zeroTest = OutcomeOf([&] { return FengShu(a.IsZero() ? 1 : 0, 0, 1); });
        const Outcome negativeTest =
            OutcomeOf([&] { return FengShu(a.IsNegative() ? 1 : 0, 0, 1); });
        ASSERT_EQ(zeroTest.thrown, lowest.thrown) << a.GetText();
        ASSERT_EQ(negativeTest.thrown, lowest.thrown) << a.GetText();
        if (lowest.thrown == 0) {
            EXPECT_EQ(zeroTest.zs, lowest.zs == 0 && lowest.fz == 0 ? 1 : 0) << a.GetText();
            // The whole part is the floor, so its sign alone tells whether the value is negative:
            // -1/4 has whole part -1.
            EXPECT_EQ(negativeTest.zs, lowest.zs < 0 ? 1 : 0) << a.GetText();
        }
    }
    // A text form is judged by its fields as they stand.
    EXPECT_TRUE(Text(L"a", L"b", L"c").IsZero());
    EXPECT_FALSE(Text(L"a", L"b", L"c").IsNegative());
}

TEST(FengShuNumber, ToDecimal) {
    struct Case {
        FengShu in;
        bool ok;
        // z is the whole part, x the decimal digits as one integer, b how many digits there are
        // and cb how many of the last ones recur. 1/12 = 0.08333... gives x 83, b 3, cb 1; b is
        // what brings back the leading zero.
        int z, x, b, cb;
    };
    const Case cases[] = {
        {Raw(0, 1, 8), true, 0, 125, 3, 0},          {Raw(0, 1, 3), true, 0, 3, 1, 1},
        {Raw(0, 1, 6), true, 0, 16, 2, 1},           {Raw(0, 1, 7), true, 0, 142857, 6, 6},
        {Raw(0, 1, 12), true, 0, 83, 3, 1},          {Raw(0, 3, 1), true, 3, 0, 0, 0},
        {Raw(0, -1, 4), true, -1, 75, 2, 0},         {Raw(2, 1, 2), true, 2, 5, 1, 0},
        {Raw(0, 1, 17), false, 0, 0, 0, 0},          {Raw(0, 1, 1024), false, 0, 0, 0, 0},
        {Raw(0, 1, 512), true, 0, 1953125, 9, 0},    {Raw(INT_MAX, 3, 2), false, 0, 0, 0, 0},
        {Text(L"1", L"1", L"2"), false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        DecimalDigits d;
        // A marker value: a refused conversion must leave it in place.
        d.Z = 77;
        ASSERT_EQ(c.in.ToXiaoShu(d), c.ok) << c.in.m_FengZi << "/" << c.in.m_FengMu;
        if (c.ok) {
            EXPECT_EQ(d.Z, c.z);
            EXPECT_EQ(d.X, c.x);
            EXPECT_EQ(d.B, c.b);
            EXPECT_EQ(d.CB, c.cb);
        } else {
            EXPECT_EQ(d.Z, 77);  // untouched
        }
    }
    DecimalDigits d;
    // A zero denominator throws, while a whole part that grows past int only returns false, as in
    // the INT_MAX row.
    EXPECT_EQ(Thrown([&] { Raw(0, 1, 0).ToXiaoShu(d); }), 713059);
}

TEST(FengShuNumber, ComparisonAndConditions) {
    EXPECT_FALSE(Raw(0, 2, 4) == Raw(0, 1, 2));  // as stored
    EXPECT_TRUE(Raw(0, 2, 4).GetSimplest() == Raw(0, 1, 2).GetSimplest());
    EXPECT_TRUE(Raw(1, 2, 3) == Raw(1, 2, 3));
    // Text forms do not compare equal even when their fields are identical.
    EXPECT_FALSE(Text(L"1", L"2", L"3") == Text(L"1", L"2", L"3"));
    EXPECT_EQ(Thrown([] { (void)(Raw(1, 2, 0) == Raw(1, 2, 3)); }), 713059);

    struct Case {
        FengShu f;
        // The cases treat the flags as bits: 1, 2 and 4 allow the numerator to be below, equal to
        // or above the denominator, and 8 also demands lowest terms. With 9, 1/4 matches and 2/4
        // does not.
        int flags;
        bool match;
    };
    const Case cases[] = {
        {Raw(0, 1, 2), 1, true},
        {Raw(0, 2, 2), 1, false},
        {Raw(0, 2, 2), 2, true},
        {Raw(0, 3, 2), 4, true},
        {Raw(0, 3, 2), 3, false},
        {Raw(0, 2, 4), 9, false},
        {Raw(0, 1, 4), 9, true},
        {Raw(0, 0, 4), 9, false},
        {Raw(0, 0, 1), 9, true},
        {Raw(5, 1, 2), 8, false},  // lowest terms alone allows no relation
        {Text(L"0", L"1", L"2"), 7, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.f.MatchCondition(c.flags), c.match) << c.f.GetText() << " " << c.flags;
    EXPECT_EQ(Thrown([] { Raw(0, 1, 0).MatchCondition(1); }), 713059);
}

TEST(FengShuNumber, TextAndParse) {
    EXPECT_EQ(Raw(0, 3, 4).GetText(), L"0&3/4");
    EXPECT_EQ(Raw(-1, 3, 4).GetText(), L"-1&3/4");
    EXPECT_EQ(Text(L"a", L"b", L"c").GetText(), L"a&b/c");

    struct Case {
        std::wstring text;
        bool ok;
        // An integer whole part commits the text to the number form, so "1&a/3" fails where
        // "x&y/z" is taken as text. For text rows the three numbers below are not checked.
        bool textForm;
        int zs, fz, fm;
    };
    const Case cases[] = {
        {L"1&2/3", true, false, 1, 2, 3},
        {L"-1&-2/-3", true, false, -1, -2, -3},
        {L"3&1/4", true, false, 3, 1, 4},
        {L"x&y/z", true, true, 0, 0, 1},
        {L"&1/2", true, true, 0, 0, 1},  // an empty whole part is no integer text
        {L"1&2", false, false, 0, 0, 0},
        {L"3&1", false, false, 0, 0, 0},
        {L"1&a/3", false, false, 0, 0, 0},
        {L"1&2/3/4", false, false, 0, 0, 0},
        {L"1&2/0", false, false, 0, 0, 0},  // zero denominator
        {L"1&2/", false, false, 0, 0, 0},
        {L"99999999999&1/2", false, false, 0, 0, 0},  // digit runs beyond int
        {L"1&2/99999999999", false, false, 0, 0, 0},
        {L"2147483647&3/2", false, false, 0, 0, 0},  // whole part of its lowest form beyond int
        {L"1&+2/3", false, false, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // 9&8/7 is not in lowest form, so the untouched check also notices a failed parse that
        // merely reduced the old value.
        FengShu f(9, 8, 7);
        ASSERT_EQ(f.Parse(c.text), c.ok) << std::string(c.text.begin(), c.text.end());
        if (!c.ok) {
            EXPECT_TRUE(Is(f, 9, 8, 7));  // untouched
            continue;
        }
        EXPECT_EQ(f.m_bText, c.textForm);
        if (c.textForm) {
            EXPECT_EQ(f.GetText(), c.text);
        } else {
            EXPECT_TRUE(Is(f, c.zs, c.fz, c.fm));
        }
    }
}
