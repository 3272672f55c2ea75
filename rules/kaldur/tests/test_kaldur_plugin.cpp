// The plug-in as the program loads it: libKaldur.so in a program folder, found by the rule
// family libTalvery.so and used only through its entry points and the rule interface.
//
// This test program lives in a folder of its own beside the service library (as the program
// lives beside it), so that the plug-in finds its service library there.
#include <gtest/gtest.h>

#include <QWidget>
#include <string>

#include "platform/base/Utf8Codec.h"
#include "platform/runtime/MessageBox.h"
#include "platform/talvery/Talvery.h"
#include "rulecommon/interface/RulePlugin.h"
#include "rulecommon/interface/iRule.h"
#include "rules/kaldur/tests/PanelTestSupport.h"
#include "testsupport/RulePluginTest.h"

namespace {

TEST(KaldurPlugin, TheRuleFamilyLoadsTheIntegerRule) {
    plat::MessageBoxRecorder boxes;
    RulePluginFolder folder("libKaldur.so", "varnel_kaldur_");
    ASSERT_TRUE(folder.create && folder.destroy);
    auto make = folder.Entry<RuleCreateDllInstanceFn>("CreateDllInstance");
    auto unmake = folder.Entry<RuleDestroyDllInstanceFn>("DestroyDllInstance");
    ASSERT_TRUE(make && unmake);

    // Without a parent no panel is made.
    EXPECT_EQ(make(L"libKaldur.so", nullptr), nullptr);
    unmake(nullptr);

    QWidget parent;
    const TalveryRuleMap* rules = folder.CreateRules(&parent);
    ASSERT_NE(rules, nullptr);
    ASSERT_EQ(rules->size(), 1u);
    ASSERT_EQ(rules->begin()->first, 1);
    auto* rule = static_cast<iRule*>(rules->begin()->second);
    EXPECT_EQ(rule->GetRuleIcon(), ICON_INTEGER);
    ASSERT_NE(rule->GetDlgEx(), nullptr);
    EXPECT_EQ(rule->GetDlgEx()->parentWidget(), &parent);

    // Rule texts in and out through the loaded module.
    const std::string fresh = rule->GenerateStr();
    ASSERT_FALSE(fresh.empty());
    const std::string rich = NoisyRuleText(RichCore());
    ASSERT_TRUE(rule->LoadStr(rich));
    EXPECT_EQ(Tree(rule->GenerateStr()), Tree(rich));
    EXPECT_FALSE(rule->LoadStr("not a rule"));
    ASSERT_TRUE(rule->LoadStr(fresh));
    EXPECT_EQ(Tree(rule->GenerateStr()), Tree(fresh));

    const int children = static_cast<int>(parent.children().size());
    folder.destroy();  // through the plug-in that made the rule
    EXPECT_EQ(static_cast<int>(parent.children().size()), children - 1);
    EXPECT_TRUE(boxes.Entries().empty());
}

}  // namespace
