#pragma once
// Helpers of the number kinds' tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "numkinds/FSRange.h"
#include "numkinds/XiaoShu.h"
#include "numkinds/ZSRange.h"
#include "platform/runtime/crt_rand.h"
#include "testsupport/NoticeRecorder.h"
#include "testsupport/RawFengShu.h"
#include "testsupport/Thrown.h"

// Installs a NoticeRecorder as this module's service for the test's life.
class WithService : public ::testing::Test {
protected:
    void SetUp() override { SetTivolkPtr(&service_); }
    void TearDown() override {
        EXPECT_TRUE(service_.diagnostics.empty()) << service_.diagnostics.front();
        SetTivolkPtr(nullptr);
    }
    NoticeRecorder service_;
};

// A range with a digit filter (and a digit width).
inline ZSRange Filtered(int64_t from, int64_t to, const std::string& filter, int width = 0) {
    ZSRange r(from, to);
    r.SetFilterText(filter);
    r.SetDigitWidth(width);
    return r;
}

// A walk stop that counts how often it is asked and says over at the overAt-th ask (0: never).
struct CountedStop {
    int asks = 0;
    int overAt = 0;
    static bool Over(void* self) {
        auto* c = static_cast<CountedStop*>(self);
        return ++c->asks == c->overAt;
    }
    ZSRange::WalkStop Stop() { return {&CountedStop::Over, this}; }
};

// A whole walk of the range (Rand, then Next to its end) gives the same values with a stop that
// never says over as without one; the walk is long enough to step over many values.
template <class Value, class Range>
void ExpectAStopChangesNoValueOfAWalk(const Range& range, unsigned seed) {
    Range plain = range, asked = range;
    CountedStop never;
    Value a, b;
    crt_srand(seed);  // a walk draws anew when its fastest part comes round
    ASSERT_TRUE(plain.Rand(a));
    std::vector<std::wstring> without{a.GetText()};
    while (plain.Next(a))
        without.push_back(a.GetText());
    crt_srand(seed);
    ASSERT_TRUE(asked.Rand(b, never.Stop()));
    std::vector<std::wstring> withStop{b.GetText()};
    while (asked.Next(b, never.Stop()))
        withStop.push_back(b.GetText());
    EXPECT_EQ(withStop, without);
    EXPECT_GT(without.size(), 100u);
}

// A fraction range of whole part, numerator and denominator with the condition flags.
inline FSRange Fractions(ZSRange whole, ZSRange num, ZSRange den, int flags) {
    FSRange r;
    r.m_ZS = whole;
    r.m_FZ = num;
    r.m_FM = den;
    r.m_C = flags;
    return r;
}

// The decimal z.x with b fraction digits, the last cb of them recurring, without any check.
inline XiaoShu Dec(int z, int x, int b, int cb = 0) {
    XiaoShu d;
    d.Z = z;
    d.X = x;
    d.B = b;
    d.CB = cb;
    return d;
}
