/*
 * Checks the row window CZZSRow against the record ZZSCoreRow: Init fills the controls, clicks and
 * set values change them, and Generate writes a record that is compared through its Describe text.
 * SetFinalRange supplies the range that a following slot displays, while the slot's own range is
 * kept behind it. Range buttons open CZSUnitDlg, answered by a modal runner stub, and the remove
 * and copy buttons send events that a recording parent collects.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/CZZSRow.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

// Every field, for comparing rows.
std::string Describe(const ZZSCoreRow& r) {
    // Rows are compared as one string, so a failed check prints both in full. For DivisionRow the
    // ML part reads " [0,500,]", with an empty filter text, and the string ends in " S3-": count
    // 3, disabled.
    std::string s = std::to_string(r.m_nOpe);
    for (const ZSRange* range : {&r.DL, &r.ML, &r.DR, &r.MR, &r.MV})
        s += " [" + std::to_string(range->m_from) + "," + std::to_string(range->m_to) + "," +
             range->GetFilterText() + "]";
    for (bool flag : {r.DL_A, r.ML_A, r.DR_A, r.MR_A, r.MV_A})
        s += flag ? " A" : " -";
    return s + " S" + std::to_string(r.m_nCount) + (r.m_bEnabled ? "+" : "-");
}

// The array order has to match the values of CZZSRow::Slot, which index it here and in FlagOf. The
// result refers into the row, so a test can assign a range through it.
ZSRange& RangeOf(ZZSCoreRow& row, CZZSRow::Slot slot) {
    ZSRange* ranges[] = {&row.DL, &row.ML, &row.DR, &row.MR, &row.MV};
    return *ranges[slot];
}
bool FlagOf(const ZZSCoreRow& row, CZZSRow::Slot slot) {
    const bool flags[] = {row.DL_A, row.ML_A, row.DR_A, row.MR_A, row.MV_A};
    return flags[slot];
}

// A disabled ÷ row of count 3 with a filter and flags of both kinds.
ZZSCoreRow DivisionRow() {
    ZZSCoreRow row = MakeRow(gCmd::kDiv, ZSRange(10, 99), ZSRange(2, 9), ZSRange(1, 20));
    row.ML = ZSRange(0, 500);
    row.MR = ZSRange(1, 5);
    row.DR.SetFilterText("0_20;");
    // ML and MV follow the final-result range, while DL, DR and MR use their own; the tests below
    // press the buttons of those three.
    row.ML_A = true;
    row.MV_A = true;
    row.m_nCount = 3;
    row.m_bEnabled = false;
    return row;
}

// The parent that a row window asks: keeps each request.
class RecordingParent : public QWidget {
public:
    bool event(QEvent* e) override {
        // The type is checked before the cast to RowMessageEvent. Returning true ends the handling
        // here.
        if (e->type() == kRowRemoveEvent || e->type() == kRowCopyEvent) {
            requests.push_back({e->type(), static_cast<RowMessageEvent*>(e)->Row()});
            return true;
        }
        return QWidget::event(e);
    }
    std::vector<std::pair<QEvent::Type, QWidget*>> requests;
};

class RowTest : public WithNotices {};

TEST_F(RowTest, ControlsShowTheRowAndGiveItBack) {
    ZZSCoreRow relation;  // a row of no arithmetic operation keeps its code
    relation.m_nOpe = gCmd::kLess;
    for (const ZZSCoreRow& given : {ZZSCoreRow(), DivisionRow(), relation}) {
        SCOPED_TRACE(Describe(given));
        // Declared before the row so that the row is destroyed first and leaves its parent's child
        // list; otherwise the parent would delete an object on the stack.
        RecordingParent parent;
        CZZSRow row(&parent);
        row.Init(given);
        EXPECT_EQ(ControlOf<QCheckBox>(row, CZZSRow::IDC_ENABLED)->isChecked(), given.m_bEnabled);
        EXPECT_EQ(ControlOf<QSpinBox>(row, CZZSRow::IDC_COUNT)->value(), given.m_nCount);
        // RangeOf needs a row it may change, and given is const.
        ZZSCoreRow copy = given;
        for (int s = 0; s < CZZSRow::kSlots; ++s) {
            const auto slot = static_cast<CZZSRow::Slot>(s);
            auto* button = ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(slot));
            // A following range shows the final-result range: [0, 100] until one is given.
            const ZSRange shown = FlagOf(given, slot) ? ZSRange(0, 100) : RangeOf(copy, slot);
            EXPECT_EQ(button->text().toStdWString(), shown.GetText());
            EXPECT_EQ(button->isEnabled(), !FlagOf(given, slot));
            EXPECT_EQ(ControlOf<QCheckBox>(row, CZZSRow::FollowBoxId(slot))->isChecked(),
                      FlagOf(given, slot));
        }
        // What a following button shows is not what is written: for DivisionRow the ML button
        // reads as 0..100, but 0..500 must come back.
        ZZSCoreRow back;
        row.Generate(back);
        EXPECT_EQ(Describe(back), Describe(given));
    }
    CZZSRow division(nullptr);
    division.Init(DivisionRow());
    EXPECT_EQ(ControlOf<QCheckBox>(division, CZZSRow::IDC_ENABLED)->text().toStdWString(),
              L"\u9664\u6CD5");  // 除法
}

// While "默认" is ticked the range button shows the final-result range the range follows, as a
// run takes it (a divisor never starts at 0); the row's own range comes back when the tick is
// cleared and is what the row gives back.
TEST_F(RowTest, FollowingRangesShowTheFinalResultRange) {
    ZSRange filtered(10, 99);
    filtered.SetFilterText("0_20;");
    struct Case {
        int op;
        CZZSRow::Slot slot;
        ZSRange finalRange;
        ZSRange shown;
    };
    // The operation and the slot decide together: a final range of 0..9 shows as 1..9 at DR and MR
    // of a ÷ row, but stays 0..9 at its DL and at MR of a × row.
    const std::vector<Case> cases = {
        {gCmd::kAdd, CZZSRow::kDL, ZSRange(70, 80), ZSRange(70, 80)},
        {gCmd::kAdd, CZZSRow::kMV, ZSRange(70, 80), ZSRange(70, 80)},
        {gCmd::kSub, CZZSRow::kML, filtered, filtered},
        {gCmd::kDiv, CZZSRow::kDL, ZSRange(0, 9), ZSRange(0, 9)},
        {gCmd::kDiv, CZZSRow::kDR, ZSRange(0, 9), ZSRange(1, 9)},
        {gCmd::kDiv, CZZSRow::kMR, ZSRange(0, 9), ZSRange(1, 9)},
        {gCmd::kMul, CZZSRow::kMR, ZSRange(0, 9), ZSRange(0, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.op) + " slot " + std::to_string(c.slot));
        ZZSCoreRow given;  // every range follows
        given.m_nOpe = c.op;
        // This range lies under a ticked box: hidden at first, shown after one click, and still in
        // the row given back after the second.
        RangeOf(given, c.slot) = ZSRange(3, 4);
        CZZSRow row(nullptr);
        row.Init(given);
        row.SetFinalRange(c.finalRange);
        auto* button = ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(c.slot));
        auto text = [&] { return button->text().toStdWString(); };
        EXPECT_EQ(text(), c.shown.GetText());

        Click(row, CZZSRow::FollowBoxId(c.slot));
        EXPECT_EQ(text(), ZSRange(3, 4).GetText());
        EXPECT_TRUE(button->isEnabled());
        Click(row, CZZSRow::FollowBoxId(c.slot));
        EXPECT_EQ(text(), c.shown.GetText());
        EXPECT_FALSE(button->isEnabled());

        ZZSCoreRow back;
        row.Generate(back);
        EXPECT_EQ(Describe(back), Describe(given));
    }
    // A later final-result range shows on the following ranges only.
    ZZSCoreRow mixed;
    mixed.DL_A = false;
    mixed.DL = ZSRange(3, 4);
    CZZSRow row(nullptr);
    row.SetFinalRange(ZSRange(70, 80));
    row.Init(mixed);
    // DL has its tick cleared and stays at 3..4; MV follows and moves on to 20..30, the range set
    // last.
    row.SetFinalRange(ZSRange(20, 30));
    auto text = [&](CZZSRow::Slot slot) {
        return ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(slot))->text().toStdWString();
    };
    EXPECT_EQ(text(CZZSRow::kDL), ZSRange(3, 4).GetText());
    EXPECT_EQ(text(CZZSRow::kMV), ZSRange(20, 30).GetText());
}

TEST_F(RowTest, EditedControlsAreWrittenBack) {
    CZZSRow row(nullptr);
    row.Init(DivisionRow());
    Click(row, CZZSRow::IDC_ENABLED);
    ControlOf<QSpinBox>(row, CZZSRow::IDC_COUNT)->setValue(7);
    Click(row, CZZSRow::FollowBoxId(CZZSRow::kMV));  // MV no longer follows
    Click(row, CZZSRow::FollowBoxId(CZZSRow::kDL));  // DL follows now
    EXPECT_TRUE(ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(CZZSRow::kMV))->isEnabled());
    EXPECT_FALSE(ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(CZZSRow::kDL))->isEnabled());

    // Starts from the same row and changes just the four edited fields, so the comparison also
    // shows that the rest is untouched, such as DL's own range once DL follows.
    ZZSCoreRow expected = DivisionRow();
    expected.m_bEnabled = true;
    expected.m_nCount = 7;
    expected.MV_A = false;
    expected.DL_A = true;
    ZZSCoreRow back;
    row.Generate(back);
    EXPECT_EQ(Describe(back), Describe(expected));
}

// A range button edits its range with CZSUnitDlg: divisors of a ÷ row in mode 6.
TEST_F(RowTest, RangeButtonsEditTheirRangeUnlessCancelled) {
    std::vector<int> modes;
    int answer = plat::IDOK;
    plat::ModalRunnerStub runner([&](QDialog& d) {
        auto* editor = dynamic_cast<CZSUnitDlg*>(&d);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return int{plat::IDCANCEL};
        modes.push_back(editor->GetMode());
        // In mode 6 the boxes start at 1, so the 0 entered becomes 1 and DR and MR end as 1..40;
        // DL, edited in mode 4, ends as 0..40.
        ControlOf<QSpinBox>(*editor, CZSUnitDlg::IDC_FROM)->setValue(0);
        ControlOf<QSpinBox>(*editor, CZSUnitDlg::IDC_TO)->setValue(40);
        if (answer != plat::IDOK)
            return answer;
        Click(*editor, 1);
        return editor->result();
    });

    CZZSRow row(nullptr);
    row.Init(DivisionRow());
    Click(row, CZZSRow::RangeButtonId(CZZSRow::kDR));
    Click(row, CZZSRow::RangeButtonId(CZZSRow::kMR));
    Click(row, CZZSRow::RangeButtonId(CZZSRow::kDL));
    answer = plat::IDCANCEL;
    Click(row, CZZSRow::RangeButtonId(CZZSRow::kMV));  // follows: its button is disabled
    // The direct call gets past the disabled button and opens the editor for MV, which gives the
    // fourth mode in the list; the click before it opened nothing.
    row.OnRangeButton(CZZSRow::kMV);
    EXPECT_EQ(modes, (std::vector<int>{6, 6, 4, 4}));

    ZZSCoreRow expected = DivisionRow();
    expected.DR = ZSRange(1, 40);
    // The assignment replaced the whole range, filter included, whereas editing only the bounds
    // keeps the filter.
    expected.DR.SetFilterText("0_20;");
    expected.MR = ZSRange(1, 40);
    expected.DL = ZSRange(0, 40);
    ZZSCoreRow back;
    row.Generate(back);
    EXPECT_EQ(Describe(back), Describe(expected));
    EXPECT_EQ(
        ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(CZZSRow::kDR))->text().toStdWString(),
        expected.DR.GetText());

    CZZSRow addition(nullptr);
    // The slot alone does not make a divisor: in this default row DR gets the plain mode, where 0
    // is allowed.
    addition.Init(ZZSCoreRow());
    EXPECT_EQ(addition.RangeMode(CZZSRow::kDR), CZSUnitDlg::kPlain);
}

TEST_F(RowTest, RemoveAndCopyAskTheParent) {
    RecordingParent parent;
    CZZSRow first(&parent);
    CZZSRow second(&parent);
    Click(second, CZZSRow::IDC_REMOVE);
    Click(first, CZZSRow::IDC_COPY);
    // Both rows share the parent, so the widget pointer tells which one asked. No event loop runs
    // before the comparison, so a request has to arrive during the click.
    const std::vector<std::pair<QEvent::Type, QWidget*>> expected = {{kRowRemoveEvent, &second},
                                                                     {kRowCopyEvent, &first}};
    EXPECT_EQ(parent.requests, expected);

    CZZSRow orphan(nullptr);
    orphan.OnRemove();  // nobody to ask
}

}  // namespace
