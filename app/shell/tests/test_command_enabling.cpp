// The frames' command enabling without widgets: what each command's state follows, and that a
// tick applies the states only when what they depend on changed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/CommandEnabling.h"

namespace {

// A rule that can do everything, shown, with the service ready and nothing running.
RuleCommandInputs IdleRule() {
    RuleCommandInputs in;
    in.head = true;
    in.rule = RULE_INTEGER;
    in.canNew = in.canAdd = in.canStop = in.canSave = true;
    in.ready = true;
    in.exporter = in.importer = true;
    return in;
}

TEST(CommandEnabling, RuleCommandsFollowTheServiceTheRequestsTheQueueAndTheRule) {
    struct Case {
        const char* what;
        void (*change)(RuleCommandInputs&);
        RuleCommandStates expected;
    };
    // generate, add, stop, save, export, import, running
    const std::vector<Case> cases = {
        {"idle", [](RuleCommandInputs&) {}, {true, true, false, true, true, true, 0}},
        {"request pending",
         [](RuleCommandInputs& in) { in.pending = true; },
         {false, false, false, true, true, true, 0}},
        {"core busy",
         [](RuleCommandInputs& in) { in.busy = true; },
         {false, false, true, true, true, true, 1}},
        {"busy, the rule cannot stop",
         [](RuleCommandInputs& in) {
             in.busy = true;
             in.canStop = false;
         },
         {false, false, false, true, true, true, 1}},
        {"service not ready",
         [](RuleCommandInputs& in) { in.ready = false; },
         {false, false, false, true, true, true, 1}},
        {"the rule cannot start or add",
         [](RuleCommandInputs& in) { in.canNew = in.canAdd = false; },
         {false, false, false, true, true, true, 0}},
        {"the rule cannot be saved",
         [](RuleCommandInputs& in) { in.canSave = false; },
         {true, true, false, false, true, true, 0}},
        {"no rule shown",
         [](RuleCommandInputs& in) { in.rule = RULE_NONE; },
         {true, true, false, true, false, true, 0}},
        {"no rule files",
         [](RuleCommandInputs& in) { in.exporter = in.importer = false; },
         {true, true, false, true, false, false, 0}},
        {"no rule head",
         [](RuleCommandInputs& in) { in.head = false; },
         {false, false, false, false, false, true, 0}},
    };
    for (const Case& c : cases) {
        RuleCommandInputs in = IdleRule();
        c.change(in);
        EXPECT_EQ(DecideRuleCommands(in), c.expected) << c.what;
    }
}

TEST(CommandEnabling, PageCommandsFollowThePageAndTheGeneration) {
    PageCommandInputs in;
    EXPECT_EQ(DecidePageCommands(in), PageCommandStates{}) << "no page: all off";
    in.page = true;
    // reverse, delete, shuffle, answers, full screen, save, export, print
    EXPECT_EQ(DecidePageCommands(in),
              (PageCommandStates{false, false, false, false, true, false, false, false}));
    in.data = in.canReverse = in.selected = true;
    EXPECT_EQ(DecidePageCommands(in),
              (PageCommandStates{true, true, true, true, true, true, true, true}));
    in.generationRuns = true;
    EXPECT_EQ(DecidePageCommands(in),
              (PageCommandStates{true, true, false, true, false, true, false, false}));
}

// The frames' tick: every change of a dependency reaches the buttons on the tick that sees it;
// a tick that sees what the last one saw applies nothing.
TEST(CommandEnabling, ATickAppliesOnlyWhenADependencyChanged) {
    std::vector<RuleCommandStates> applied;
    CommandRefresh<RuleCommandInputs, RuleCommandStates> refresh(
        &DecideRuleCommands, [&](const RuleCommandStates& states) { applied.push_back(states); });
    RuleCommandInputs in = IdleRule();
    EXPECT_TRUE(refresh.Tick(in)) << "the first tick sets every button";
    for (int tick = 0; tick < 20; ++tick)
        EXPECT_FALSE(refresh.Tick(in));
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_TRUE(applied.back().generate);

    // Each dependency in turn: the tick after the change applies once, with the new states.
    const std::vector<void (*)(RuleCommandInputs&)> changes = {
        [](RuleCommandInputs& i) { i.pending = true; },
        [](RuleCommandInputs& i) { i.pending = false; },
        [](RuleCommandInputs& i) { i.busy = true; },
        [](RuleCommandInputs& i) { i.canStop = false; },
        [](RuleCommandInputs& i) { i.busy = false; },
        [](RuleCommandInputs& i) { i.ready = false; },
        [](RuleCommandInputs& i) { i.ready = true; },
        [](RuleCommandInputs& i) { i.rule = RULE_FORMULA; },
        [](RuleCommandInputs& i) { i.canSave = false; },
        [](RuleCommandInputs& i) { i.exporter = false; },
    };
    for (size_t n = 0; n < changes.size(); ++n) {
        changes[n](in);
        const size_t before = applied.size();
        EXPECT_TRUE(refresh.Tick(in)) << "change " << n;
        EXPECT_FALSE(refresh.Tick(in)) << "change " << n;
        ASSERT_EQ(applied.size(), before + 1) << "change " << n;
        EXPECT_EQ(applied.back(), DecideRuleCommands(in)) << "change " << n;
    }
}

}  // namespace
