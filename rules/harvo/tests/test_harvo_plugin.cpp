// The plug-in as the program loads it: libHarvo.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface; and
// rule_gen, which refuses a sheet of sections.
#include <gtest/gtest.h>

#include <QWidget>
#include <algorithm>
#include <iterator>
#include <string>

#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/harvo/tests/SheetTestSupport.h"
#include "testsupport/RulePluginTest.h"

namespace {

TEST(HarvoPlugin, TheRuleFamilyLoadsTheSectionCombiner) {
    EXPECT_NE(
        std::find(std::begin(kRulePlugins), std::end(kRulePlugins), std::string("libHarvo.so")),
        std::end(kRulePlugins));
    plat::MessageBoxRecorder boxes;
    RulePluginFolder folder("libHarvo.so", "varnel_harvo_");
    ASSERT_TRUE(folder.create && folder.destroy);
    auto make = folder.Entry<RuleCreateDllInstanceFn>("CreateDllInstance");
    ASSERT_TRUE(make);
    EXPECT_EQ(make(L"libHarvo.so", nullptr), nullptr);

    QWidget parent;
    const TalveryRuleMap* rules = folder.CreateRules(&parent);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, 1500);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    EXPECT_EQ(rule->GetRuleIcon(), ICON_SECTION_COMBINER);
    std::vector<CellBaseTemplete*> templates;
    rule->GetCellTempletes(templates);
    EXPECT_TRUE(templates.empty()) << "its templates live in its own page";
    // A sheet of sections is made anew ("生成题目"), never added to a sheet ("增加题目").
    EXPECT_EQ(rule->CanRuleNew(), 1);
    EXPECT_EQ(rule->CanRuleAdd(), 0);
    ASSERT_TRUE(rule->LoadStr(SheetText({{L"Sums", L"12", {}}}, L"sheet")));
    serialize_utf8 node;
    ASSERT_TRUE(node.load(rule->GenerateStr()));
    iEngine* engine = rule->CreateEngine(&node);
    ASSERT_NE(engine, nullptr) << "a sheet runs even before the group combiner is there";
    rule->DestroyEngine(engine);
    folder.destroy();
    EXPECT_TRUE(boxes.Entries().empty());
}

// A sheet hands its sections to the blocks of the program's result page, which rule_gen does
// not have: it says so and fails rather than print nothing as a success.
TEST(HarvoPlugin, RuleGenRefusesASheetOfSections) {
    const RuleGenRun run = RunRuleGen(SheetText({{L"Sums", L"12", {}}}), "harvo_rule_gen_");
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.printed.empty()) << run.printed;
    EXPECT_NE(run.errors.find("section combiner cannot run headless"), std::string::npos)
        << run.errors;
}

}  // namespace
