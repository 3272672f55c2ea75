// The group's panel offscreen: rule texts in and out (a refused text changes nothing), the
// pick of saved instances on the bus, the row limit, and the rows' commands and layout.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RuleText.h"
#include "foundation/tree/serialize_utf8.h"
#include "platform/crindle/CDropDownBtn.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rules/jelmin/panel/CGRPRow.h"
#include "rules/jelmin/panel/GRPDlg.h"
#include "rules/jelmin/tests/GroupTestSupport.h"
#include "testsupport/FakeStores.h"
#include "testsupport/NoticeRecorder.h"

namespace {

const std::wstring kTooMany = L"\u592A\u591A\u8FD0\u7B97\u89C4\u5219\uFF01";

// Records the answer id that a pick request carries, then passes each message on to the base,
// which collects the notices. Nothing here answers a pick: the tests play the rule tree themselves
// by calling AddRuleInstance.
class PickBus : public NoticeRecorder {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_PICK_RULE_INSTANCE)
            picks.push_back(static_cast<unsigned int>(wparam));
        return NoticeRecorder::SendViaHost(id, wparam, lparam);
    }
    std::vector<unsigned int> picks;
};

// Installs the bus and the map store as globals for the length of a test. SavedInstance writes to
// that store, so records can be made only inside a test body. The panels are locals of the test
// body and so are gone before TearDown clears the globals and before parent_ is destroyed.
class GroupDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        g_pDbMap.store(&store_);
    }
    void TearDown() override {
        g_pDbMap.store(nullptr);
        SetTivolkPtr(nullptr);
    }
    // The group's rule text with these rows.
    static std::string GroupText(const std::vector<RHData>& rows, int count = 12) {
        // Written with the records' own Generate and not by a panel, so a load is tested on text
        // that the panel did not make.
        GRPCore core;
        core.m_RHData.wanted = count;
        core.m_Rows = rows;
        serialize_utf8 rule("RULE");
        core.m_RHData.Generate(rule.add_child("RH"));
        core.Generate(rule.add_child("CORE"));
        return rule.generate();
    }
    // A saved group instance: its head's key.
    static std::string SavedGroup(const std::vector<RHData>& rows) {
        // Goes through the rule tree because the pick answer needs the key of a stored head, not
        // the text itself.
        serialize_utf8 rule;
        EXPECT_TRUE(rule.load(GroupText(rows)));
        return SaveRuleTreeToMap(&rule);
    }
    static std::vector<std::wstring> Names(GRPDlg& dlg) {
        std::vector<std::wstring> names;
        for (CGRPRow* row : dlg.RowWindows())
            names.push_back(row->NameBox()->text().toStdWString());
        return names;
    }
    static GRPCore Reloaded(const std::string& text) {
        serialize_utf8 rule;
        EXPECT_TRUE(rule.load(text));
        GRPCore core;
        EXPECT_TRUE(core.Load(rule.find_child("CORE")));
        return core;
    }

    PickBus bus_;
    FakeMapStore store_;
    QWidget parent_;
    plat::MessageBoxRecorder boxes_;
};

TEST_F(GroupDlgTest, RuleTextsRoundTripAndARefusedTextChangesNothing) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_GROUP_COMBINER);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_GROUP_COMBINER);
    const std::string text = GroupText(
        {SavedInstance(1, L"a", true), SavedInstance(2, L"b", false), SavedInstance(3, L"c")});
    ASSERT_TRUE(dlg.LoadStr(text));
    EXPECT_EQ(Names(dlg), (std::vector<std::wstring>{L"a", L"b", L"c"}));
    EXPECT_FALSE(dlg.RowWindows()[1]->CheckBox()->isChecked());
    EXPECT_FALSE(dlg.RowWindows()[1]->NameBox()->isEnabled());
    // Changes the control but not the row's record, so finding the name in the saved text shows
    // that GenerateStr reads the controls first.
    dlg.RowWindows()[0]->NameBox()->setText(QStringLiteral("typed"));
    const std::string saved = dlg.GenerateStr();
    const GRPCore back = Reloaded(saved);
    ASSERT_EQ(back.m_Rows.size(), 3u);
    EXPECT_EQ(back.m_Rows[0].RULE_NAME, L"typed");
    EXPECT_FALSE(back.m_Rows[1].V);

    // Another rule's text, and a group "CORE" without "ADVANCE": the panel keeps its rows.
    serialize_utf8 other;
    ASSERT_TRUE(other.load(text));
    serialize_utf8* head = other.find_child("RH");
    // Only the rule id differs from the accepted text, so the refusal must come from the id.
    head->set_attr("RULE_ID", "2");
    serialize_utf8 broken;
    ASSERT_TRUE(broken.load(text));
    broken.find_child("CORE")->remove_children("ADVANCE");
    for (const std::string& refused : {other.generate(), broken.generate(), std::string("x")}) {
        EXPECT_FALSE(dlg.LoadStr(refused));
        EXPECT_EQ(dlg.RowWindows().size(), 3u);
        // Compared with the saved text and not the loaded one: the typed name must outlive the
        // refused load too.
        EXPECT_EQ(dlg.GenerateStr(), saved);
    }
}

TEST_F(GroupDlgTest, TheRowCheckDecidesWhetherATextIsMade) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    // A group with no rows passes the row check, unlike the group below, whose only row is
    // unchecked.
    const std::string empty = dlg.GenerateStr();  // no rows: a "CORE" with only "ADVANCE"
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(empty));
    ASSERT_EQ(rule.find_child("CORE")->children().size(), 1u);
    EXPECT_EQ(rule.find_child("CORE")->children()[0]->get_name(), "ADVANCE");
    ASSERT_TRUE(dlg.LoadStr(GroupText({SavedInstance(1, L"a", false)})));
    EXPECT_EQ(dlg.GenerateStr(), "");
    // The one notice comes from the refused GenerateStr; the empty group before it raised none.
    EXPECT_EQ(bus_.notices.size(), 1u);
    // click() emits clicked as a user's click does, so OnCheck runs and enables the name box;
    // setChecked would leave it disabled.
    dlg.RowWindows()[0]->CheckBox()->click();
    EXPECT_TRUE(dlg.RowWindows()[0]->NameBox()->isEnabled());
    EXPECT_NE(dlg.GenerateStr(), "");
}

TEST_F(GroupDlgTest, APickAsksTheRuleTreeOnceAndItsAnswerAddsAnUncheckedRow) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    // Saved as checked, so the unchecked box further down shows that the panel cleared the flag.
    const std::string integer = SaveRHToMap(SavedInstance(1, L"sums", true));
    dlg.AddRuleInstance(integer.c_str());  // no pick asked for: ignored
    EXPECT_TRUE(dlg.RowWindows().empty());

    dlg.AddButton()->ClickFace();
    dlg.AddButton()->ClickFace();  // a pick is pending: nothing more
    EXPECT_EQ(bus_.picks, std::vector<unsigned int>{MSG_GRP_ADD_INSTANCE});
    EXPECT_TRUE(dlg.PickMode());
    EXPECT_FALSE(dlg.AddButton()->isEnabled());
    dlg.AddRuleInstance(integer.c_str());
    EXPECT_FALSE(dlg.PickMode());
    EXPECT_TRUE(dlg.AddButton()->isEnabled());
    ASSERT_EQ(Names(dlg), std::vector<std::wstring>{L"sums"});
    EXPECT_FALSE(dlg.RowWindows()[0]->CheckBox()->isChecked());

    // One pick answer that must add nothing. The null flag is separate because a std::string
    // cannot stand for the null pointer of a cancelled pick.
    struct Case {
        const char* what;
        std::string key;
        bool null;
        size_t notices;
    };
    const Case nothingAdded[] = {
        {"a cancelled pick", "", true, 0},
        {"a key without a text", "missing", false, 0},
        {"a section instance", SaveRHToMap(SavedInstance(RULE_SECTION_COMBINER, L"s")), false, 1},
    };
    for (const Case& c : nothingAdded) {
        SCOPED_TRACE(c.what);
        // Emptied for each case, so the expected count is that of this answer alone.
        bus_.notices.clear();
        // Turns the pick mode on again, since the answer before it turned the mode off and a
        // further one would be ignored.
        dlg.OnAddInstance();
        ASSERT_TRUE(dlg.PickMode());
        dlg.AddRuleInstance(c.null ? nullptr : c.key.c_str());
        EXPECT_FALSE(dlg.PickMode());
        // The one row is the instance picked earlier in this test.
        EXPECT_EQ(dlg.RowWindows().size(), 1u);
        EXPECT_EQ(bus_.notices.size(), c.notices);
    }
}

TEST_F(GroupDlgTest, APickedGroupBringsItsRowsUpToTheLimit) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    std::vector<RHData> ten;
    for (int i = 0; i < 10; ++i)
        ten.push_back(SavedInstance(1, L"r" + std::to_wstring(i), true));
    ASSERT_TRUE(dlg.LoadStr(GroupText(ten)));
    // Three rows for two free places: x and y become rows 11 and 12, and z is refused with the
    // single box expected below.
    const std::string group = SavedGroup(
        {SavedInstance(2, L"x", true), SavedInstance(3, L"y", true), SavedInstance(4, L"z", true)});
    dlg.OnAddInstance();
    dlg.AddRuleInstance(group.c_str());
    ASSERT_EQ(dlg.RowWindows().size(), 12u);
    EXPECT_EQ(Names(dlg)[10], L"x");
    EXPECT_EQ(Names(dlg)[11], L"y");
    // The picked rows were saved as checked, so this shows that a group's rows are unchecked one
    // by one as they are added.
    EXPECT_FALSE(dlg.RowWindows()[11]->CheckBox()->isChecked());
    ASSERT_EQ(boxes_.Entries().size(), 1u);
    EXPECT_EQ(boxes_.Entries()[0].text, kTooMany);
}

TEST_F(GroupDlgTest, RowsCloneUncheckedAndADeletedRowClosesItsGap) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    ASSERT_TRUE(dlg.LoadStr(
        GroupText({SavedInstance(1, L"a"), SavedInstance(2, L"b"), SavedInstance(3, L"c")})));
    CGRPRow* second = dlg.RowWindows()[1];
    // Kept across the deletion, because the remaining rows are moved and not rebuilt; the pointer
    // to the second row must not be used after its delete click.
    CGRPRow* third = dlg.RowWindows()[2];
    const int h = third->height();
    const int thirdTop = third->y();
    const int panelBottom = dlg.GetDlgRect().bottom;
    // The button is found by its object name, which is its control id as a decimal number.
    second->findChild<QPushButton*>(QString::number(CGRPRow::IDC_DELETE))->click();
    ASSERT_EQ(dlg.RowWindows().size(), 2u);
    // The row below moves up by exactly one row height, and the panel rectangle shrinks by the
    // same amount.
    EXPECT_EQ(third->y(), thirdTop - h);
    EXPECT_EQ(dlg.GetDlgRect().bottom, panelBottom - h);

    // Typed just before the clone click, so the clone's name shows that the row's controls are
    // read before the copy is made.
    dlg.RowWindows()[0]->NameBox()->setText(QStringLiteral("renamed"));
    dlg.RowWindows()[0]->findChild<QPushButton*>(QString::number(CGRPRow::IDC_CLONE))->click();
    // The clone goes to the end of the list, after "c", and not next to its source row.
    ASSERT_EQ(Names(dlg), (std::vector<std::wstring>{L"renamed", L"c", L"renamed"}));
    EXPECT_FALSE(dlg.RowWindows()[2]->CheckBox()->isChecked());
    EXPECT_FALSE(dlg.RowWindows()[2]->NameBox()->isEnabled());
}

TEST_F(GroupDlgTest, TheAdvancedOptionsRunModallyAndTouchKeyCollectsTheRowsKeys) {
    GRPDlg dlg(L"libJelmin.so", &parent_);
    // Answers the dialog at once and counts the runs, so the test does not wait for a user.
    plat::ModalRunnerStub runner([](QDialog&) { return plat::IDOK; });
    // Called directly because the panel keeps the advanced button disabled.
    dlg.OnAdvanced();
    EXPECT_EQ(runner.Runs(), 1);

    const RHData a = SavedInstance(1, L"a");
    serialize_utf8 rule;
    ASSERT_TRUE(rule.load(GroupText({a})));
    RHData head;
    const std::string key = SaveRuleTreeToMap(&rule);
    ASSERT_TRUE(ReadStoredHead(key, head));
    std::set<std::string> keys;
    // Takes the key of the group's "CORE" text, not that of its head.
    dlg.TouchKey(head.COREMD6, keys);
    // Three keys are expected: the group's core, the row's core and the row's head. Saving the
    // same record again gives the head key to compare with, which relies on equal records getting
    // equal keys.
    EXPECT_EQ(keys, (std::set<std::string>{head.COREMD6, a.COREMD6, SaveRHToMap(a)}));
}

}  // namespace
