// Leaving the shown rule: a question only when its settings changed since it was loaded, and
// what each answer does to the rule and the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/LeaveRule.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/interface/iRule.h"

namespace {

// The head as the command sees it: its settings text and its checked text, set by the test.
// The checked text counts how often the rule's checks ran.
class EditedRule final : public iRule {
public:
    bool LoadStr(const std::string&) override { return false; }
    std::string GenerateStr() override {
        ++checks;
        return checked;
    }
    std::string SettingsStr() override { return settings; }
    RuleGUIId GetRuleGUIId() override { return RULE_INTEGER; }
    IconMap GetRuleIcon() override { return ICON_NONE; }
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}
    RHData* GetRHDataPtr() override { return nullptr; }
    QWidget* GetDlgEx() override { return nullptr; }
    iEngine* CreateEngine(serialize_utf8*) override { return nullptr; }
    void DestroyEngine(iEngine*) override {}

    std::string settings = "loaded";
    std::string checked;
    int checks = 0;
};

TEST(LeaveRule, AsksOnlyWhenChangedAndEachAnswerDoesItsPart) {
    using Outcome = LeaveRule::Outcome;
    struct Case {
        const char* name;
        bool edited;
        int answer;
        std::string checked;  // "" : the rule's checks refuse it
        bool stores;          // the save hook's result
        Outcome outcome;
        bool saved;
    };
    const Case cases[] = {
        {"as loaded", false, plat::IDYES, "text", true, Outcome::kUnchanged, false},
        {"yes", true, plat::IDYES, "text", true, Outcome::kSaved, true},
        {"yes, refused by the checks", true, plat::IDYES, "", true, Outcome::kStayed, false},
        {"yes, not stored", true, plat::IDYES, "text", false, Outcome::kStayed, true},
        {"no", true, plat::IDNO, "text", true, Outcome::kDiscarded, false},
        {"cancel", true, plat::IDCANCEL, "text", true, Outcome::kStayed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditedRule rule;
        rule.checked = c.checked;
        std::vector<std::string> stored;
        LeaveRule leave([&](const std::string& text) {
            stored.push_back(text);
            return c.stores;
        });
        leave.TakeBaseline(&rule);
        if (c.edited)
            rule.settings = "edited";
        plat::MessageBoxRecorder boxes(c.answer);
        EXPECT_EQ(leave.Leave(&rule), c.outcome);
        const auto entries = boxes.Entries();
        ASSERT_EQ(entries.size(), c.edited ? 1u : 0u);
        if (c.edited) {
            EXPECT_EQ(entries[0].text, L"该规则已修改，是否需要保存？");
            EXPECT_EQ(entries[0].type, plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION);
        }
        EXPECT_EQ(stored, c.saved ? std::vector<std::string>{"text"} : std::vector<std::string>{});
        // Only Yes runs the rule's checks; finding out whether it changed never does.
        EXPECT_EQ(rule.checks > 0, c.answer == plat::IDYES && c.edited);
        // What was stored is the new baseline; every other answer leaves the change as it is.
        EXPECT_EQ(leave.Modified(&rule), c.edited && c.outcome != Outcome::kSaved);
    }
}

TEST(LeaveRule, NoHeadOrNoBoxHandler) {
    EditedRule rule;
    LeaveRule leave([](const std::string&) { return true; });
    EXPECT_EQ(leave.Leave(nullptr), LeaveRule::Outcome::kUnchanged);
    leave.TakeBaseline(&rule);
    rule.settings = "edited";
    // Nobody can be asked (no box handler): the cautious answer keeps the rule.
    EXPECT_EQ(leave.Leave(&rule), LeaveRule::Outcome::kStayed);
}

}  // namespace
