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
    std::string s = std::to_string(r.m_nOpe);
    for (const ZSRange* range : {&r.DL, &r.ML, &r.DR, &r.MR, &r.MV})
        s += " [" + std::to_string(range->m_from) + "," + std::to_string(range->m_to) + "," +
             range->GetFilterText() + "]";
    for (bool flag : {r.DL_A, r.ML_A, r.DR_A, r.MR_A, r.MV_A})
        s += flag ? " A" : " -";
    return s + " S" + std::to_string(r.m_nCount) + (r.m_bEnabled ? "+" : "-");
}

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
        RecordingParent parent;
        CZZSRow row(&parent);
        row.Init(given);
        EXPECT_EQ(ControlOf<QCheckBox>(row, CZZSRow::IDC_ENABLED)->isChecked(), given.m_bEnabled);
        EXPECT_EQ(ControlOf<QSpinBox>(row, CZZSRow::IDC_COUNT)->value(), given.m_nCount);
        ZZSCoreRow copy = given;
        for (int s = 0; s < CZZSRow::kSlots; ++s) {
            const auto slot = static_cast<CZZSRow::Slot>(s);
            auto* button = ControlOf<QPushButton>(row, CZZSRow::RangeButtonId(slot));
            EXPECT_EQ(button->text().toStdWString(), RangeOf(copy, slot).GetText());
            EXPECT_EQ(button->isEnabled(), !FlagOf(given, slot));
            EXPECT_EQ(ControlOf<QCheckBox>(row, CZZSRow::FollowBoxId(slot))->isChecked(),
                      FlagOf(given, slot));
        }
        ZZSCoreRow back;
        row.Generate(back);
        EXPECT_EQ(Describe(back), Describe(given));
    }
    CZZSRow division(nullptr);
    division.Init(DivisionRow());
    EXPECT_EQ(ControlOf<QCheckBox>(division, CZZSRow::IDC_ENABLED)->text().toStdWString(),
              L"\u9664\u6CD5");  // 除法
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
    row.OnRangeButton(CZZSRow::kMV);
    EXPECT_EQ(modes, (std::vector<int>{6, 6, 4, 4}));

    ZZSCoreRow expected = DivisionRow();
    expected.DR = ZSRange(1, 40);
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
    addition.Init(ZZSCoreRow());
    EXPECT_EQ(addition.RangeMode(CZZSRow::kDR), CZSUnitDlg::kPlain);
}

TEST_F(RowTest, RemoveAndCopyAskTheParent) {
    RecordingParent parent;
    CZZSRow first(&parent);
    CZZSRow second(&parent);
    Click(second, CZZSRow::IDC_REMOVE);
    Click(first, CZZSRow::IDC_COPY);
    const std::vector<std::pair<QEvent::Type, QWidget*>> expected = {{kRowRemoveEvent, &second},
                                                                     {kRowCopyEvent, &first}};
    EXPECT_EQ(parent.requests, expected);

    CZZSRow orphan(nullptr);
    orphan.OnRemove();  // nobody to ask
}

}  // namespace
