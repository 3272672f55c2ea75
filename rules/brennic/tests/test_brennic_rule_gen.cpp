// rule_gen running a unit conversion rule text headless through its plug-in's factory, every
// answer checked by the tests' own reading.
#include <gtest/gtest.h>

#include <string>

#include "platform/base/Utf8Codec.h"
#include "rules/brennic/tests/UnitConvTestSupport.h"
#include "testsupport/RuleGenRun.h"

namespace {

using namespace unittest;

// 千米 (1 to 3) and 米 (1 to 999) combined on the left, the same length in 米 on the right; and
// 千米 ＋ 米 (1 to 9) ＝ 米.
const Units kMetres = {{kKm, {Rational::Make(1000, 1), 1, 3}},
                       {kM, {Rational::Make(1, 1), 1, 99999}}};
const Units kMetresCombined = {{kKm, {Rational::Make(1000, 1), 1, 3}},
                               {kM, {Rational::Make(1, 1), 1, 999}}};

std::string Conversions(int wanted) {
    GroupUnit combined = MakeGroup({MakeUnit(kKm, L"1000", 1, 3), MakeUnit(kM, L"1", 1, 999)}, 2);
    combined.SyncRates(combined);
    const GroupUnit km = MakeGroup({MakeUnit(kKm, L"1000", 1, 3)}, 1);
    const GroupUnit m = MakeGroup({MakeUnit(kM, L"1", 1, 99999)}, 1);
    const GroupUnit small = MakeGroup({MakeUnit(kM, L"1", 1, 9)}, 1);
    return RuleText({MakeRow(combined, 0, combined, m, 0, m),
                     MakeRow(km, UnitConvCoreRow::kPlus, small, m, 0, m)},
                    wanted);
}

TEST(BrennicRuleGen, RuleGenRunsAUnitConversionRuleText) {
    const RuleGenRun run = RunRuleGen(Conversions(30), "brennic_rule_gen_");
    EXPECT_EQ(run.lines.size(), 30u) << run.printed << run.errors;
    for (const std::string& line : run.lines) {
        const std::wstring text = Utf8ToWide(line);
        const auto tab = text.find(L'\t');
        ASSERT_NE(tab, std::wstring::npos) << line;
        const std::wstring question = text.substr(0, tab), answer = text.substr(tab + 1);
        EXPECT_EQ(CheckAnswer(answer, kMetres, &kMetresCombined), "") << line;
        // The question is the answer with the asked term's values blank.
        const auto eq = answer.find(L'\uFF1D');
        ASSERT_NE(eq, std::wstring::npos);
        EXPECT_EQ(question.substr(0, eq + 1), answer.substr(0, eq + 1)) << line;
        EXPECT_NE(question.find(L"[___@"), std::wstring::npos) << line;
        EXPECT_EQ(question.find_first_of(L"0123456789", eq), std::wstring::npos) << line;
    }
}

}  // namespace
