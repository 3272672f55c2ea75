// rule_gen running a remainder rule text headless through its plug-in's factory.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "rules/pravik/tests/YuEngineTestSupport.h"
#include "testsupport/RuleGenRun.h"

namespace {

// Twelve problems are wanted from dividends 10 to 20, divisor 3 and remainder 0. Only three
// divisions fit, so the run must print those three, report the shortfall and still succeed.
TEST(PravikRuleGen, RuleGenRunsARemainderRuleText) {
    const RuleGenRun run =
        RunRuleGen(YuRuleText(YuCore({10, 20}, {3, 3}, {0, 100}, {0, 0}, 12)), "pravik_rule_gen_");
    EXPECT_EQ(run.status, 0);
    // Both references point into run, which lives to the end of the test. The set compares the
    // lines without regard to order; the raw text is only shown on failure.
    const std::set<std::string>& lines = run.lines;
    const std::string& printed = run.printed;
    // 12, 15 and 18 divided by 3, in the default layout (UTF-8).
    const std::string tail = "\xEF\xBC\x9D(   )\xE2\x80\xA6\xE2\x80\xA6(   )\t";
    // A line holds the question, a tab and the answer. The digit after each hex escape stands in
    // its own literal, since the escape would otherwise swallow it.
    EXPECT_EQ(lines, (std::set<std::string>{"12\xC3\xB7"
                                            "3" +
                                                tail +
                                                "12\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "4\xE2\x80\xA6\xE2\x80\xA6"
                                                "0",
                                            "15\xC3\xB7"
                                            "3" +
                                                tail +
                                                "15\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "5\xE2\x80\xA6\xE2\x80\xA6"
                                                "0",
                                            "18\xC3\xB7"
                                            "3" +
                                                tail +
                                                "18\xC3\xB7"
                                                "3\xEF\xBC\x9D"
                                                "6\xE2\x80\xA6\xE2\x80\xA6"
                                                "0"}))
        << printed;
    const std::string& errors = run.errors;
    // The notice is looked for as a part of the error output, so other text around it does no
    // harm.
    EXPECT_NE(errors.find("\xE6\x9C\x80\xE5\xA4\x9A\xE5\x8F\xAA\xE6\x9C\x89"
                          "3"),
              std::string::npos)
        << errors;  // 最多只有3
}

}  // namespace
