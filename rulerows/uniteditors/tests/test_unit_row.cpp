/*
 * Tests the unit grid layout, the conversion row window and the dialog that edits one of its
 * series. Series and TwoSidedRow build the input; the tests then press child controls found by id
 * and read the state back through Generate or GetGroup. RecordingParent catches the requests a row
 * sends to its parent, and a modal stub answers the dialog a row opens, so no test waits for a
 * user. Notices are recorded by the fixtures' base class, and TakeNotices empties the record, so
 * each check sees only what came since the last one.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <string>
#include <vector>

#include "numdraw/KindDraw.h"
#include "platform/runtime/ModalDialog.h"
#include "rulecommon/interface/RowMessage.h"
#include "rulerows/uniteditors/COneUnit.h"
#include "rulerows/uniteditors/CUnitConvElement.h"
#include "rulerows/uniteditors/CUnitConvRowUI.h"
#include "rulerows/uniteditors/UnitGrid.h"
#include "rulerows/uniteditors/UnitGridButton.h"
#include "rulerows/uniteditors/tests/EditorTestSupport.h"
#include "rulerows/unitrows/tests/UnitTestSupport.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

// Expected word for word when OK is pressed with every unit switched off.
const std::wstring kNoUnit = L"\u81F3\u5C11\u9009\u62E9\u4E00\u4E2A\u5355\u4F4D\uFF01";
// Expected when fewer units are on than the combine count asks for.
const std::wstring kTooFew = L"\u5019\u9009\u4E2A\u6570\u5E94\u591A\u4E8E \u7EC4\u5408\u6570\uFF01";

// A series of n units u1 .. un of rates 1 .. n, the first `off` of them switched off.
GroupUnit Series(int n, int off = 0, int combine = 1) {
    GroupUnit g;
    g.NAME = L"g";
    g.m_nCombine = combine;
    for (int i = 1; i <= n; ++i) {
        OneUnit u = Unit(L"u" + std::to_wstring(i), std::to_wstring(i));
        // With n = 5 and off = 2, u1 and u2 are off and u3 to u5 are on.
        u.V = i > off;
        // A refused unit would shorten the series and upset later counts, so it is reported here.
        EXPECT_TRUE(g.AddUnit(u));
    }
    return g;
}

// The on/off flags in list order, so that one comparison covers the whole series.
std::vector<bool> Enabled(const GroupUnit& g) {
    std::vector<bool> v;
    for (const OneUnit& u : g.m_Units)
        v.push_back(u.V);
    return v;
}

TEST(UnitGridTest, GridSizeNamesAndCountByEnabledUnits) {
    struct Case {
        int units, columns, rows, names;
    };
    // The cases take each grid size once and add the empty series; 16 units show only 15 names
    // because the last cell belongs to the count.
    const Case cases[] = {{0, 2, 2, 0}, {3, 2, 2, 3},   {5, 2, 3, 5},
                          {8, 3, 3, 8}, {11, 3, 4, 11}, {16, 4, 4, 15}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        // Two more units switched off do not count.
        const UnitGrid grid = LayoutUnitGrid(Series(c.units + 2, 2, 3));
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_EQ(grid.rows, c.rows);
        // One cell more than the names, for the count; with no enabled unit it is the only cell.
        ASSERT_EQ(grid.cells.size(), static_cast<size_t>(c.names + 1));
        for (int i = 0; i < c.names; ++i) {
            const UnitGridCell& cell = grid.cells[static_cast<size_t>(i)];
            // u1 and u2 are the units switched off, so the cell at index 0 shows u3.
            EXPECT_EQ(cell.text, L"u" + std::to_wstring(i + 3));
            EXPECT_EQ(cell.column, i % c.columns);
            EXPECT_EQ(cell.row, i / c.columns);
            EXPECT_EQ(cell.align, UnitGridCell::kLeft);
        }
        const UnitGridCell& count = grid.cells.back();
        EXPECT_EQ(count.text, L"3");
        EXPECT_EQ(count.column, c.columns - 1);
        EXPECT_EQ(count.row, c.rows - 1);
        EXPECT_EQ(count.align, UnitGridCell::kCentre);
    }
}

// The parent that a row window asks: keeps each request.
class RecordingParent : public QWidget {
public:
    // Both request types must arrive as a RowMessageEvent, since the cast is unchecked. Returning
    // true ends their handling here; other events take the normal QWidget path.
    bool event(QEvent* e) override {
        if (e->type() == kRowRemoveEvent || e->type() == kRowCopyEvent) {
            requests.push_back({e->type(), static_cast<RowMessageEvent*>(e)->Row()});
            return true;
        }
        return QWidget::event(e);
    }
    // Event type and the row window it names, in order of arrival.
    std::vector<std::pair<QEvent::Type, QWidget*>> requests;
};

// The four series have 3, 4, 5 and 6 units and the two operators differ, so a count or a code
// tells which term ended up where.
UnitConvCoreRow TwoSidedRow() {
    UnitConvCoreRow row;
    row.m_GU_LL = Series(3);
    row.LP = UnitConvCoreRow::kPlus;
    row.m_GU_LR = Series(4);
    row.m_GU_RL = Series(5);
    row.RP = UnitConvCoreRow::kMinus;
    row.m_GU_RR = Series(6);
    return row;
}

// The id must exist in w, because the control is used without a null check.
bool IsEnabled(const QWidget& w, int id) {
    return ControlOf<QWidget>(w, id)->isEnabled();
}

class UnitRowTest : public WithNotices {};

TEST_F(UnitRowTest, EnablingFollowsTheSwitchAndTheOperators) {
    RecordingParent parent;
    CUnitConvRowUI ui(&parent);
    ui.Init(TwoSidedRow());
    using R = CUnitConvRowUI;
    for (int id : {R::IDC_LL, R::IDC_LR, R::IDC_RL, R::IDC_RR, R::IDC_LP, R::IDC_RP})
        EXPECT_TRUE(IsEnabled(ui, id)) << id;
    // Index 0 is the blank operator, so plus shows at 1 and minus at 2.
    EXPECT_EQ(ControlOf<QComboBox>(ui, R::IDC_LP)->currentIndex(), 1);
    EXPECT_EQ(ControlOf<QComboBox>(ui, R::IDC_RP)->currentIndex(), 2);
    // Five enabled units take the grid of 2 columns and 3 rows.
    EXPECT_EQ(ControlOf<UnitGridButton>(ui, R::IDC_RL)->Grid().rows, 3);

    // " " disables the side's second term but keeps its series.
    ui.OnOperator(false, 0);
    EXPECT_FALSE(IsEnabled(ui, R::IDC_LR));
    EXPECT_TRUE(IsEnabled(ui, R::IDC_RR));
    UnitConvCoreRow out;
    ui.Generate(out);
    EXPECT_EQ(out.LP, 0);
    EXPECT_EQ(out.m_GU_LR.m_Units.size(), 4u);

    // The switch off disables everything, whatever the operators hold.
    ControlOf<QCheckBox>(ui, R::IDC_ENABLED)->click();
    for (int id : {R::IDC_LL, R::IDC_LR, R::IDC_RL, R::IDC_RR, R::IDC_LP, R::IDC_RP})
        EXPECT_FALSE(IsEnabled(ui, id)) << id;
    // Disabled controls still give their values: RP keeps 17, the code of minus.
    ui.Generate(out);
    EXPECT_FALSE(out.V);
    EXPECT_EQ(out.RP, 17);

    // Swap, then the requests to the parent.
    ASSERT_TRUE(Click(ui, R::IDC_SWAP));
    ui.Generate(out);
    // The sides have traded places: LP holds the right side's 17, and LL the five units that were
    // in RL.
    EXPECT_EQ(out.LP, 17);
    EXPECT_EQ(out.m_GU_LL.m_Units.size(), 5u);
    ASSERT_TRUE(Click(ui, R::IDC_REMOVE));
    ASSERT_TRUE(Click(ui, R::IDC_CLONE));
    ASSERT_EQ(parent.requests.size(), 2u);
    EXPECT_EQ(parent.requests[0].first, kRowRemoveEvent);
    EXPECT_EQ(parent.requests[1].first, kRowCopyEvent);
    // The request carries the row window itself, which tells the parent which row is meant.
    EXPECT_EQ(parent.requests[1].second, &ui);

    // Unknown operator codes show as " ".
    EXPECT_EQ(R::OperatorIndex(5), 0);
    EXPECT_EQ(R::OperatorCode(2), 17);
}

TEST_F(UnitRowTest, CancelKeepsTheSeriesAndOkTakesTheEditedOne) {
    RecordingParent parent;
    CUnitConvRowUI ui(&parent);
    ui.Init(TwoSidedRow());
    // The stub reads this by reference at each run, so setting it decides how the next dialog
    // ends.
    int answer = plat::IDCANCEL;
    plat::ModalRunnerStub runner([&](QDialog& d) {
        // A cast to a reference throws if the row opens some other dialog.
        auto& dialog = dynamic_cast<CUnitConvElement&>(d);
        EXPECT_EQ(dialog.Panels().size(), 3u);
        // The first unit is switched off in both runs, so the cancelled run has a change to
        // discard.
        ControlOf<QCheckBox>(*dialog.Panels()[0], COneUnit::IDC_ENABLED)->click();
        if (answer == plat::IDOK)
            dialog.OnBnClickedOk();
        else
            dialog.reject();
        return dialog.result();
    });
    ASSERT_TRUE(Click(ui, CUnitConvRowUI::IDC_LL));
    UnitConvCoreRow out;
    ui.Generate(out);
    EXPECT_EQ(Enabled(out.m_GU_LL), (std::vector<bool>{true, true, true}));

    answer = plat::IDOK;
    ASSERT_TRUE(Click(ui, CUnitConvRowUI::IDC_LL));
    ui.Generate(out);
    EXPECT_EQ(Enabled(out.m_GU_LL), (std::vector<bool>{false, true, true}));
    // Two names are left, and the count makes the third cell.
    EXPECT_EQ(ControlOf<UnitGridButton>(ui, CUnitConvRowUI::IDC_LL)->Grid().cells.size(), 3u);
    EXPECT_EQ(runner.Runs(), 2);
    EXPECT_TRUE(TakeNotices().empty());
}

class CandidatesTest : public WithNotices {};

// OK checks the combine count as typed, not the one the dialog received.
TEST_F(CandidatesTest, OkChecksTheTypedCombineCount) {
    CUnitConvElement dialog(nullptr);
    dialog.SetGroup(Series(4, 2, 1));  // two units on
    auto* combine = ControlOf<QSpinBox>(dialog, CUnitConvElement::IDC_COMBINE);
    combine->setValue(3);
    dialog.OnBnClickedOk();
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kTooFew});
    // A QDialog that has not been ended still has result 0, so OK was refused.
    EXPECT_EQ(dialog.result(), 0);
    // As many units as the combine count is enough: two on, two combined.
    combine->setValue(2);
    dialog.OnBnClickedOk();
    EXPECT_TRUE(TakeNotices().empty());
    EXPECT_EQ(dialog.result(), plat::IDOK);
    EXPECT_EQ(dialog.GetGroup().m_nCombine, 2);

    CUnitConvElement none(nullptr);
    // No unit is on and the count is 3, so both refusals would fit; only the one about missing
    // units is expected.
    none.SetGroup(Series(2, 2, 3));
    none.OnBnClickedOk();
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kNoUnit});
    EXPECT_EQ(none.result(), 0);
}

TEST_F(CandidatesTest, TheAllBoxShowsAndSwitchesEveryUnit) {
    CUnitConvElement dialog(nullptr);
    auto* all = ControlOf<QCheckBox>(dialog, CUnitConvElement::IDC_ALL);
    dialog.SetGroup(Series(5, 5));
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_EQ(all->text(), QString::fromWCharArray(L"\u5168\u4E0D\u9009"));
    all->click();
    EXPECT_EQ(Enabled(dialog.GetGroup()), std::vector<bool>(5, true));
    EXPECT_EQ(all->checkState(), Qt::Checked);
    EXPECT_EQ(all->text(), QString::fromWCharArray(L"\u5168\u9009"));
    EXPECT_TRUE(ControlOf<QWidget>(*dialog.Panels()[4], COneUnit::IDC_ENABLED)->isEnabled());

    dialog.SetGroup(Series(5, 2));
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);
    all->click();  // a partly ticked box ticks every unit
    EXPECT_EQ(Enabled(dialog.GetGroup()), std::vector<bool>(5, true));
    // From the fully ticked state the next click switches every unit off.
    all->click();
    EXPECT_EQ(Enabled(dialog.GetGroup()), std::vector<bool>(5, false));
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
}

TEST_F(CandidatesTest, TheRangeButtonEditsThroughTheGivenEditor) {
    int calls = 0;
    UnitValueEditors editors;
    editors.editRange = [&](QWidget*, YLSRange& range) {
        ++calls;
        // The value is overwritten even when the answer is false, which shows whether a cancelled
        // edit can leak into the unit.
        range = YLSRange(ZSRange(7, 8));
        return calls == 1;  // the second edit is cancelled
    };
    CUnitConvElement dialog(nullptr, editors);
    dialog.SetGroup(Series(2));
    // The button draws the unit's range on its face, and the edited one after an edit.
    const auto* button = ControlOf<CXButton>(*dialog.Panels()[1], COneUnit::IDC_RANGE);
    ASSERT_NE(button, nullptr);
    const auto shown = [button]() -> const YLSRange* {
        const auto* drawn = dynamic_cast<const YLSRangeDraw*>(button->CellValue(0, 0));
        return drawn ? &drawn->Value() : nullptr;
    };
    // The addresses are compared: the button must draw the unit's own range, not a copy that could
    // go stale.
    EXPECT_EQ(shown(), &dialog.GetGroup().m_Units[1].RG);
    ASSERT_TRUE(Click(*dialog.Panels()[1], COneUnit::IDC_RANGE));
    EXPECT_EQ(dialog.GetGroup().m_Units[1].RG.m_ZS.m_to, 8);
    EXPECT_EQ(shown(), &dialog.GetGroup().m_Units[1].RG);
    dialog.SetGroup(Series(2));
    ASSERT_TRUE(Click(*dialog.Panels()[1], COneUnit::IDC_RANGE));
    // The cancelled edit wrote 8 as the upper end, but the unit keeps its initial 0.
    EXPECT_EQ(dialog.GetGroup().m_Units[1].RG.m_ZS.m_to, 0);
    EXPECT_EQ(calls, 2);

    // With no range editor given, the range button must be disabled.
    CUnitConvElement without(nullptr, UnitValueEditors{});
    without.SetGroup(Series(1));
    EXPECT_FALSE(ControlOf<QWidget>(*without.Panels()[0], COneUnit::IDC_RANGE)->isEnabled());
}

}  // namespace
