// The comparison rule's panel and options dialog offscreen: rule texts in and out, a refused
// text that changes nothing, the row limits per side and the layout shifts, the rows the menu
// adds, the check on saving, and the options dialog.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "page/model/CellBaseTemplete.h"
#include "platform/runtime/MessageBox.h"
#include "platform/runtime/ModalDialog.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rules/yestra/panel/CZZSBiOption.h"
#include "rules/yestra/panel/ZZSBiDlg.h"

namespace {

// Passing both texts of a comparison through the same load and generate(false) leaves their trees
// to be compared instead of the way each was written. A text that does not parse is reported here,
// but the function still returns, so the caller's comparison runs too.
std::string Tree(const std::string& text) {
    serialize_utf8 root;
    EXPECT_TRUE(root.load(text));
    return root.generate(false);
}

// Writes the settings straight into a text without running the check that GenerateStr makes. That
// lets a test build texts the panel would refuse to save, such as one with another rule id or with
// too few enabled steps.
std::string RuleText(const ZZSBiCore& core) {
    serialize_utf8 rule("RULE");
    core.m_RHData.Generate(rule.add_child("RH"));
    core.Generate(rule.add_child("CORE"));
    return rule.generate();
}

// Controls carry their decimal id as object name. The result of the search is used without a null
// test, so the id must belong to an existing control; the value is relative to the control's
// parent.
int Top(QWidget& dlg, int id) {
    return dlg.findChild<QWidget*>(QString::number(id))->y();
}

// Each test's dialog is a local variable, so it is destroyed before parent_ and has left the
// parent's child list by the time parent_ deletes its remaining children.
class BiDlgTest : public WithNotices {
protected:
    QWidget parent_;
    plat::MessageBoxRecorder boxes_;
};

// The two sides differ in row count, operations and steps, so a load or save that mixed up left
// and right would show in the compared trees. Both steps lie within 0 to 4, so reading them brings
// no box.
ZZSBiCore SampleCore() {
    ZZSBiCore core;
    core.m_RHData.RULE_ID = 3;
    core.m_RHData.wanted = 20;
    core.m_Left.m_vecRows = {MakeRow(gCmd::kAdd, {0, 20}, {0, 20}, {0, 40}),
                             MakeRow(gCmd::kMul, {1, 9}, {1, 9}, {0, 81})};
    core.m_Left.m_nStep = 2;
    core.m_Left.m_DisResult = {0, 90};
    core.m_Right.m_vecRows = {MakeRow(gCmd::kSub, {0, 50}, {0, 50}, {0, 50})};
    core.m_Right.m_nStep = 1;
    core.m_Right.m_Bracket.m_small = 0;
    core.m_Ad.m_strReplace = L"__";
    core.m_Ad.m_bBig = false;
    return core;
}

TEST_F(BiDlgTest, RuleTextsRoundTripAndARefusedTextChangesNothing) {
    ZZSBiDlg dlg(L"libYestra.so", &parent_);
    EXPECT_EQ(dlg.GetRuleGUIId(), RULE_COMPARE);
    EXPECT_EQ(dlg.GetRuleIcon(), ICON_COMPARE);
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_ROWS_BOTTOM) - Top(dlg, ZZSBiDlg::IDC_ROWS_TOP), 10);
    std::vector<CellBaseTemplete*> templates;
    dlg.GetCellTempletes(templates);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0]->GetTempleteName(), L"ZZSBiTemplete");

    const ZZSBiCore core = SampleCore();
    ASSERT_TRUE(dlg.LoadStr(RuleText(core)));
    EXPECT_EQ(dlg.RowWindows(true).size(), 2u);
    EXPECT_EQ(dlg.RowWindows(false).size(), 1u);
    const std::string saved = dlg.GenerateStr();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(Tree(saved), Tree(RuleText(core)));

    // Refused texts: the panel and its settings stay, and the next save writes them.
    ZZSBiCore other = core;
    // Only the rule id differs from the accepted text, so a refusal can come from nothing but that
    // id.
    other.m_RHData.RULE_ID = 1;
    serialize_utf8 noRight;
    ASSERT_TRUE(noRight.load(RuleText(core)));
    noRight.find_child("CORE")->remove_children("RCORE");
    serialize_utf8 badSide;  // the left side loads, the right one does not
    ASSERT_TRUE(badSide.load(RuleText(core)));
    badSide.find_child("CORE")->find_child("RCORE")->remove_children("RESULT");
    for (const std::string& bad :
         {std::string("not a rule"), RuleText(other), noRight.generate(), badSide.generate()}) {
        EXPECT_FALSE(dlg.LoadStr(bad));
        // Catches a load that adds or drops row windows before it refuses. The tree comparison
        // after it covers the rest, since GenerateStr reads the controls back into the settings.
        EXPECT_EQ(dlg.RowWindows(true).size(), 2u);
        EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(saved));
    }
    service_.diagnostics.clear();
    EXPECT_TRUE(boxes_.Entries().empty());
}

TEST_F(BiDlgTest, RowsShiftTheControlsOnlyFromTheLongerSideAndStopAtFivePerSide) {
    ZZSBiDlg dlg(L"libYestra.so", &parent_);
    // Both baselines are taken while neither side has a row; the later positions are expressed as
    // these plus whole row heights.
    const int below = Top(dlg, ZZSBiDlg::IDC_LEFT_STEP);
    const int height = dlg.GetDlgRect().Height();
    ASSERT_TRUE(dlg.OnAddOperation(true, gCmd::kDiv));
    const int rowHeight = dlg.RowWindows(true)[0]->height();
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_LEFT_STEP), below + rowHeight);
    EXPECT_EQ(dlg.GetDlgRect().Height(), height + rowHeight);
    // The menu's row: count 1, not enabled, a divisor from 1.
    ZZSCoreRow row;
    dlg.RowWindows(true)[0]->Generate(row);
    EXPECT_EQ(row.m_nOpe, gCmd::kDiv);
    EXPECT_EQ(row.m_nCount, 1);
    EXPECT_FALSE(row.m_bEnabled);
    EXPECT_EQ(row.DR.m_from, 1);
    EXPECT_EQ(row.MR.m_from, 1);

    // The shorter right side grows without moving anything; the equal one moves them.
    ASSERT_TRUE(dlg.OnAddOperation(false, gCmd::kAdd));
    // The right side had 0 rows against 1 when this row was added, so nothing moved. The next
    // addition finds 1 against 1 and moves the controls, which gives two row heights for the
    // longer side's 2 rows.
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_LEFT_STEP), below + rowHeight);
    EXPECT_EQ(dlg.RowWindows(false)[0]->x() - dlg.RowWindows(true)[0]->x(), dlg.RightOffset());
    EXPECT_GE(dlg.RightOffset(), ZZSBiDlg::kRightOffset);
    EXPECT_EQ(dlg.RowWindows(false)[0]->y(), dlg.RowWindows(true)[0]->y());
    ASSERT_TRUE(dlg.OnAddOperation(false, gCmd::kSub));
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_LEFT_STEP), below + 2 * rowHeight);

    // Removing from the shorter side moves nothing; from the longer one closes up.
    dlg.RowWindows(true)[0]->findChild<QPushButton*>(QString::number(CZZSRow::IDC_REMOVE))->click();
    // The list must already be without the window when click() returns, as no event loop runs in
    // between. The left side went from 1 row to 0 while the right has 2, so the controls stay at
    // two row heights.
    EXPECT_TRUE(dlg.RowWindows(true).empty());
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_LEFT_STEP), below + 2 * rowHeight);
    // Kept to show that the remaining window is the same object moved up to the first place, and
    // not one rebuilt from its settings.
    CZZSRow* second = dlg.RowWindows(false)[1];
    dlg.RowWindows(false)[0]
        ->findChild<QPushButton*>(QString::number(CZZSRow::IDC_REMOVE))
        ->click();
    ASSERT_EQ(dlg.RowWindows(false).size(), 1u);
    EXPECT_EQ(dlg.RowWindows(false)[0], second);
    EXPECT_EQ(Top(dlg, ZZSBiDlg::IDC_LEFT_STEP), below + rowHeight);

    // A copy is added disabled at the end of its side.
    dlg.RowWindows(false)[0]->findChild<QPushButton*>(QString::number(CZZSRow::IDC_COPY))->click();
    EXPECT_EQ(dlg.RowWindows(false).size(), 2u);

    // The copy brought the side to 2 rows, so three additions fill it to 5 and the next one is the
    // refused sixth.
    while (dlg.RowWindows(false).size() < 5)
        ASSERT_TRUE(dlg.OnAddOperation(false, gCmd::kMul));
    EXPECT_FALSE(dlg.OnAddOperation(false, gCmd::kAdd));
    ASSERT_EQ(boxes_.Entries().size(), 1u);
    EXPECT_EQ(boxes_.Entries()[0].text, kTooManyRowsNotice);
    EXPECT_TRUE(dlg.OnAddOperation(true, gCmd::kAdd));  // the other side still takes rows
}

// At the panel's own size, with rows on both sides, every control lies inside the panel and
// none covers another: a row window of either side, the halves' buttons and labels, the lines.
TEST_F(BiDlgTest, NoControlCoversAnother) {
    ZZSBiDlg dlg(L"libYestra.so", &parent_);
    ASSERT_TRUE(dlg.LoadStr(RuleText(SampleCore())));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(dlg.OnAddOperation(false, gCmd::kAdd));  // the right side the longer
    // The right side now has 1 + 2 = 3 rows against 2 on the left, so the panel's size must follow
    // the right side here.
    const CRect panel = dlg.GetDlgRect();
    const QRect inside(0, 0, panel.Width(), panel.Height());
    std::vector<QWidget*> controls;
    for (QWidget* control : dlg.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // The dialog is never shown, so isVisible() would be false for its children; isVisibleTo
        // asks whether a control would appear if the dialog did.
        if (control->isVisibleTo(&dlg))
            controls.push_back(control);
    }
    // Guards against an empty or short list, with which the loops below would pass without
    // comparing anything.
    ASSERT_GT(controls.size(), 20u);
    auto name = [](const QWidget* control) {
        return control->objectName().toStdString() + " " + control->metaObject()->className();
    };
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(inside.contains(controls[i]->geometry())) << name(controls[i]);
        // Starting at i + 1 compares each pair once and no control with itself. Rectangles that
        // merely touch share no pixel and do not intersect, so neighbours may lie edge to edge.
        for (size_t j = i + 1; j < controls.size(); ++j)
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry()))
                << name(controls[i]) << " / " << name(controls[j]);
    }
}

TEST_F(BiDlgTest, SavingChecksBothSides) {
    ZZSBiDlg dlg(L"libYestra.so", &parent_);
    ZZSBiCore core = SampleCore();
    // With both left rows disabled, no enabled step is left to cover the stored left step of 2.
    // LoadStr still accepts the text, because this condition is checked on saving.
    core.m_Left.m_vecRows[0].m_bEnabled = false;
    core.m_Left.m_vecRows[1].m_bEnabled = false;
    ASSERT_TRUE(dlg.LoadStr(RuleText(core)));
    EXPECT_EQ(dlg.GenerateStr(), "");
    EXPECT_EQ(TakeNotices(),
              std::vector<std::wstring>{RangeNotice(
                  L"\u603B\u7684\u8BA1\u7B97\u6B65\u6570(\u4E0D\u5E94\u5927\u4E8E\u5404\u6B65"
                  L"\u6570\u603B\u548C)")});
}

// A stored step beyond the arrows' range is shown and saved as it is, with a box on every
// reading; the arrows move only within 0 to 4.
TEST_F(BiDlgTest, StepBeyondTheArrowsIsKeptAndTold) {
    struct Case {
        int left, right;
        size_t boxes;      // per reading
        int up, thenDown;  // the left box after its up arrow, then after its down arrow
    };
    // In the first case only the left step 7 is beyond 4, so one box comes per reading; the up
    // arrow leaves 7 alone and the down arrow goes straight to 4, not 6. With 10 and 5 both sides
    // are told, giving two boxes.
    const Case cases[] = {{7, 1, 1, 7, 4}, {4, 0, 0, 4, 3}, {10, 5, 2, 10, 4}, {0, 9, 1, 1, 0}};
    const std::wstring told =
        L"\u8BF7\u8F93\u5165\u4E00\u4E2A\u4ECB\u4E8E 0 \u548C 4 "
        L"\u4E4B\u95F4\u7684\u6574\u6570\u3002";
    for (const Case& c : cases) {
        ZZSBiDlg dlg(L"libYestra.so", &parent_);
        ZZSBiCore core = SampleCore();
        // A count of 10 on a row of each side lets steps up to 10 pass the check on saving;
        // otherwise GenerateStr would give an empty text.
        core.m_Left.m_vecRows[0].m_nCount = 10;
        core.m_Right.m_vecRows[0].m_nCount = 10;
        core.m_Left.m_nStep = c.left;
        core.m_Right.m_nStep = c.right;
        ASSERT_TRUE(dlg.LoadStr(RuleText(core)));
        auto* left = dlg.findChild<QSpinBox*>(QString::number(ZZSBiDlg::IDC_LEFT_STEP));
        EXPECT_EQ(left->value(), c.left);
        // The second round shows that a reading neither cuts the stored step down to 4 nor
        // silences the box for the next reading.
        for (int round = 1; round <= 2; ++round) {
            // The recorder belongs to the fixture and keeps the boxes of earlier rounds and cases,
            // so only the entries added after this point are counted.
            const size_t before = boxes_.Entries().size();
            EXPECT_EQ(Tree(dlg.GenerateStr()), Tree(RuleText(core))) << c.left << " " << c.right;
            const std::vector<plat::MessageBoxRecorder::Entry> entries = boxes_.Entries();
            ASSERT_EQ(entries.size() - before, c.boxes) << c.left << " " << c.right;
            for (size_t i = before; i < entries.size(); ++i)
                EXPECT_EQ(entries[i].text, told);
        }
        left->stepUp();
        EXPECT_EQ(left->value(), c.up);
        left->stepDown();
        EXPECT_EQ(left->value(), c.thenDown);
    }
}

TEST_F(BiDlgTest, OptionsAreKeptOnCancelAndTakenOnSave) {
    ZZSBiDlg dlg(L"libYestra.so", &parent_);
    {
        // The stub's block ends before the second stub is made, so the two runners never exist at
        // the same time. The click changes the dialog's box only, and the cancel result must keep
        // that change out of the settings.
        plat::ModalRunnerStub cancel([](QDialog& d) {
            d.findChild<QCheckBox*>(QString::number(CZZSBiOption::IDC_SMALL))->click();
            return plat::IDCANCEL;
        });
        dlg.OnOptions();
    }
    EXPECT_TRUE(dlg.GetCore().m_Ad.m_bSmall);
    {
        plat::ModalRunnerStub typed([](QDialog& d) {
            auto* small = d.findChild<QCheckBox*>(QString::number(CZZSBiOption::IDC_SMALL));
            auto* range = d.findChild<QPushButton*>(QString::number(CZZSBiOption::IDC_SMALL_RANGE));
            auto* combo = d.findChild<QComboBox*>(QString::number(CZZSBiOption::IDC_FILL));
            EXPECT_EQ(combo->currentText(), QString::fromStdWString(L"\u25CB"));
            EXPECT_TRUE(range->isEnabled());
            // Three clicks in all take the box from on to off, on and off again. The range button
            // must follow each one, and the box ends off, which is the value expected after
            // saving.
            small->click();
            EXPECT_FALSE(range->isEnabled());
            small->click();
            EXPECT_TRUE(range->isEnabled());
            small->click();
            d.findChild<QCheckBox*>(QString::number(CZZSBiOption::IDC_SHOW_VALUES))->click();
            combo->setEditText(QStringLiteral("[ ]"));
            // No real modal loop runs, so OnOK is called directly to take over the controls and
            // set the result that is handed back. The cast relies on OnOptions opening a
            // CZZSBiOption.
            static_cast<CZZSBiOption&>(d).OnOK();
            return d.result();
        });
        dlg.OnOptions();
    }
    EXPECT_FALSE(dlg.GetCore().m_Ad.m_bSmall);
    EXPECT_FALSE(dlg.GetCore().m_Ad.m_bDisCalcResult);
    // This option was not touched in the dialog, so its staying on shows that saving keeps the
    // settings that were left alone.
    EXPECT_TRUE(dlg.GetCore().m_Ad.m_bEqual);
    EXPECT_EQ(dlg.GetCore().m_Ad.m_strReplace, L"[ ]");
}

}  // namespace
