/*
 * Checks a rule panel base class through a small concrete panel: what it answers as a rule, how it
 * gets and counts engines, and how it sizes itself and makes drop-down buttons. The panel draws
 * its engines from one static factory that refuses each text and records the calls it gets. The
 * fixture clears those records and installs a fake bus before each test, so a test sees only its
 * own calls.
 */
#include <gtest/gtest.h>

#include <QPushButton>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "platform/crindle/CDropDownBtn.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "rulecommon/interface/RulePanel.h"
#include "testsupport/FakeTivolk.h"

namespace {

// A factory that refuses every text and remembers the nodes it was given.
class RefusingFactory final : public iEngineFactory {
public:
    int GetRuleId() const override { return RULE_FORMULA; }
    // Keeps the node's address although it makes no engine, so a test can tell which node reached
    // the factory. The pointers are not owned.
    iEngine* CreateEngine(serialize_utf8* rule, std::string*) override {
        nodes.push_back(rule);
        return nullptr;
    }
    void DestroyEngine(iEngine*) override { ++destroyed; }

    std::vector<serialize_utf8*> nodes;
    int destroyed = 0;
};

// The panel is given a function rather than a factory object, so the single instance lives in a
// static. Its records outlast a test until SetUp clears them.
RefusingFactory& Factory() {
    static RefusingFactory factory;
    return factory;
}

iEngineFactory& TestFactory() {
    return Factory();
}

struct Settings {
    RHData m_RHData;
};

class Panel final : public RulePanelOf<Settings> {
public:
    explicit Panel(QWidget* parent)
        : RulePanelOf(RULE_FORMULA, ICON_FORMULA, &TestFactory, L"libOskeld.so", parent) {}

    bool LoadStr(const std::string&) override { return false; }
    std::string GenerateStr() override { return std::string(); }
    void GetCellTempletes(std::vector<CellBaseTemplete*>&) override {}

    Settings& Edit() { return m_Core; }
    using RulePanel::MakeDropDown;
    using RulePanel::SetPanelSize;
};

class RulePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        Factory().nodes.clear();
        Factory().destroyed = 0;
    }
    // Resets the global pointer while bus_ still exists. A panel made in the test body is already
    // gone by then.
    void TearDown() override { SetTivolkPtr(nullptr); }

    FakeTivolk bus_;
    QWidget parent_;
};

TEST_F(RulePanelTest, AnswersTheRuleAndItsRecordAsMade) {
    Panel panel(&parent_);
    iRule& rule = panel;
    EXPECT_EQ(rule.GetRuleGUIId(), RULE_FORMULA);
    EXPECT_EQ(rule.GetRuleIcon(), ICON_FORMULA);
    EXPECT_EQ(rule.GetDlgEx(), &panel);
    EXPECT_EQ(panel.parentWidget(), &parent_);
    EXPECT_EQ(panel.GetModuleFileName(), L"libOskeld.so");
    // Compares addresses: the interface must hand out the panel's own record, not a copy of it.
    EXPECT_EQ(rule.GetRHDataPtr(), &panel.GetCore().m_RHData);

    // The problem types are the record's.
    EXPECT_TRUE(rule.GetTiTypeOptions().normal);
    EXPECT_FALSE(rule.GetTiTypeOptions().column);
    // Changed after the first query on purpose: the second answer must follow the record, so
    // options fixed at construction would fail here.
    panel.Edit().m_RHData.TT.m_offer = TiTypeOffer{false, true, true, false};
    const TiTypeOffer offer = rule.GetTiTypeOptions();
    EXPECT_FALSE(offer.normal);
    EXPECT_TRUE(offer.column && offer.equation);
    EXPECT_FALSE(offer.fillDigits);
}

TEST_F(RulePanelTest, EnginesComeFromTheFactory) {
    Panel panel(&parent_);
    serialize_utf8 node("RULE");
    EXPECT_EQ(panel.CreateEngine(&node), nullptr);  // the factory refuses the text
    EXPECT_EQ(Factory().nodes, (std::vector<serialize_utf8*>{&node}));
    EXPECT_EQ(panel.IncEngineCount(), 1);  // a refused engine was not counted
    panel.DestroyEngine(nullptr);          // nothing to end
    EXPECT_EQ(Factory().destroyed, 0);
    // 1 - 1 = 0, which also shows that ending a null engine took nothing off the count.
    EXPECT_EQ(panel.DecEngineCount(), 0);
}

TEST_F(RulePanelTest, SizeAndDropDownButton) {
    Panel panel(&parent_);
    panel.SetPanelSize(320, 140);
    EXPECT_EQ(panel.size(), QSize(320, 140));
    EXPECT_EQ(panel.GetDlgRect(), (CRect{0, 0, 320, 140}));

    // Made 3 points larger than the panel's font, so a button that merely inherited its font would
    // fail the check below.
    QFont font = panel.font();
    font.setPointSize(font.pointSize() + 3);
    CDropDownBtn* button = panel.MakeDropDown(CRect{30, 10, 130, 34}, font, L"\u589E\u52A0", 4711);
    EXPECT_EQ(button->parentWidget(), &panel);
    // CRect holds edges while QRect takes a position and a size: 130 - 30 = 100 wide, 34 - 10 = 24
    // high.
    EXPECT_EQ(button->geometry(), QRect(30, 10, 100, 24));
    EXPECT_EQ(button->font(), font);
    EXPECT_EQ(button->GetCommand(), 4711);
    std::vector<int> commands;
    button->SetCommandHandler([&](int id) { commands.push_back(id); });
    button->ClickFace();
    EXPECT_EQ(commands, std::vector<int>{4711});
    // The label sits on a child push button, not on the drop-down itself. The assertion ends the
    // test before front() could run on an empty list.
    const auto faces = button->findChildren<QPushButton*>();
    ASSERT_FALSE(faces.isEmpty());
    EXPECT_EQ(faces.front()->text(), QString::fromStdWString(L"\u589E\u52A0"));
}

}  // namespace
