// The plug-in as the program loads it: libYestra.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen running a comparison rule text headless through its factory.
#include <gtest/gtest.h>

#include <QWidget>
#include <set>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/yestra/core/ZZSBiCore.h"
#include "testsupport/RulePluginTest.h"

namespace {

// Bare numbers 0 to 2 on both sides, only equal: three problems can exist.
std::string EqualRuleText(int wanted) {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = wanted;
    core.m_Left.m_DisResult = {0, 2};
    core.m_Right.m_DisResult = {0, 2};
    core.m_Ad.m_bSmall = core.m_Ad.m_bBig = false;
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

TEST(YestraPlugin, TheRuleFamilyLoadsTheComparisonRule) {
    plat::MessageBoxRecorder boxes;
    RulePluginFolder folder("libYestra.so", "varnel_yestra_");
    ASSERT_TRUE(folder.create && folder.destroy);
    auto make = folder.Entry<RuleCreateDllInstanceFn>("CreateDllInstance");
    ASSERT_TRUE(make);
    EXPECT_EQ(make(L"libYestra.so", nullptr), nullptr);

    QWidget parent;
    const TalveryRuleMap* rules = folder.CreateRules(&parent);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, 3);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    ASSERT_TRUE(rule->LoadStr(EqualRuleText(12)));
    serialize_utf8 node;
    ASSERT_TRUE(node.load(rule->GenerateStr()));
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr);
    rule->DestroyEngine(engine);
    folder.destroy();
    EXPECT_TRUE(boxes.Entries().empty());
}

TEST(YestraPlugin, RuleGenRunsAComparisonRuleText) {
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
