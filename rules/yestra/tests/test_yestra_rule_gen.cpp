// rule_gen running a comparison rule text headless through its plug-in's factory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rules/yestra/core/ZZSBiCore.h"
#include "testsupport/RuleGenRun.h"
#include "testsupport/RuleTextOf.h"

namespace {

// Bare numbers 0 to 2 on both sides, only equal: three problems can exist.
std::string EqualRuleText(int wanted) {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = wanted;
    core.m_Left.m_DisResult = {0, 2};
    core.m_Right.m_DisResult = {0, 2};
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    return RuleTextOf(core);
}

TEST(YestraRuleGen, RuleGenRunsAComparisonRuleText) {
    const RuleGenRun run = RunRuleGen(EqualRuleText(12), "yestra_rule_gen_");
    EXPECT_EQ(run.status, 0);
    const std::set<std::string>& lines = run.lines;
    const std::string& printed = run.printed;
    const std::string circle = "\xE2\x97\x8B", equals = "\xEF\xBC\x9D";  // ○ ＝
    std::set<std::string> expected;
    for (const char* n : {"0", "1", "2"})
        expected.insert(std::string(n) + circle + n + "\t" + n + equals + n);
    EXPECT_EQ(lines, expected) << printed;
    const std::string& errors = run.errors;
    EXPECT_NE(errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89"
                          "3"),
              std::string::npos)
        << errors;  // 最多只有3
}

}  // namespace
