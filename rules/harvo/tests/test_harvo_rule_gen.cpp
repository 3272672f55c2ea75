// rule_gen, which refuses a sheet of sections.
#include <gtest/gtest.h>

#include <string>

#include "rules/harvo/tests/SheetTestSupport.h"
#include "testsupport/RuleGenRun.h"

namespace {

// A sheet hands its sections to the blocks of the program's result page, which rule_gen does
// not have: it says so and fails rather than print nothing as a success.
TEST(HarvoRuleGen, RuleGenRefusesASheetOfSections) {
    const RuleGenRun run = RunRuleGen(SheetText({{L"Sums", L"12", {}}}), "harvo_rule_gen_");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.printed.empty()) << run.printed;
    EXPECT_NE(run.errors.find("section combiner cannot run headless"), std::string::npos)
        << run.errors;
}

}  // namespace
