/*
 * Works CZSUnitDlg through its controls without showing it: Init loads a range and a mode, the
 * bound boxes and buttons are reached by their ids, and the outcome is read from result() and
 * Generate. Refusals arrive as notices in the fixture, and the digit filter editor behind the
 * filter button is answered by a modal runner stub. Each test builds its own dialogs, so no dialog
 * state passes between tests.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <string>

#include "numkinds/ZSRange.h"
#include "platform/runtime/ModalDialog.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/tessik/CZSUnitDlg.h"
#include "rulerows/tessik/ZZSFilter.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

const std::wstring kBoundsNotice =
    L"\u503C \u8303\u56F4\u8BBE\u5B9A\u5F02\u5E38";                        // 值 范围设定异常
const QString kNoFilter = QString::fromStdWString(L"\u65E0\u8FC7\u6EE4");  // 无过滤
const QString kHasFilter = QString::fromStdWString(L"\u6709\u8FC7\u6EE4");  // 有过滤

QSpinBox* From(const CZSUnitDlg& dlg) {
    return ControlOf<QSpinBox>(dlg, CZSUnitDlg::IDC_FROM);
}
QSpinBox* To(const CZSUnitDlg& dlg) {
    return ControlOf<QSpinBox>(dlg, CZSUnitDlg::IDC_TO);
}
QPushButton* FilterButton(const CZSUnitDlg& dlg) {
    return ControlOf<QPushButton>(dlg, CZSUnitDlg::IDC_FILTER);
}

ZSRange WithFilter(int64_t from, int64_t to, const std::string& filter) {
    ZSRange r(from, to);
    r.SetFilterText(filter);
    return r;
}

class UnitDlgTest : public WithNotices {};

// In the second case -3 and 2000000000 lie outside 0..1000000000 and are pulled to those limits.
// In the fourth the least bound is 1, so -4 and 0 both become 1 and OK gives back 1..1.
TEST_F(UnitDlgTest, EachModeHoldsItsBoundsAndGivesTheRangeBack) {
    const struct {
        int mode;
        ZSRange given;
        int effectiveMode;
        int low;  // the least bound the boxes take
        bool filterButton;
        int64_t from, to;  // shown, and given back on OK
    } cases[] = {
        {4, WithFilter(5, 50, "0_1;"), 4, 0, true, 5, 50},
        {4, ZSRange(-3, 2000000000), 4, 0, true, 0, 1000000000},
        {6, ZSRange(0, 9), 6, 1, true, 1, 9},
        {6, WithFilter(-4, 0, "1_2;"), 6, 1, true, 1, 1},
        {8, WithFilter(0, 9, "0_1;"), 8, 1, false, 1, 9},
        {8, ZSRange(3, 7), 8, 1, false, 3, 7},
        {5, ZSRange(2, 3), 4, 0, true, 2, 3},  // an unknown mode is a plain range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + " " + std::to_string(c.given.m_from));
        ZSRange given = c.given;
        given.SetDigitWidth(2);
        CZSUnitDlg dlg;
        dlg.Init(given, c.mode);
        EXPECT_EQ(dlg.GetMode(), c.effectiveMode);
        EXPECT_EQ(From(dlg)->value(), c.from);
        EXPECT_EQ(To(dlg)->value(), c.to);
        EXPECT_EQ(From(dlg)->minimum(), c.low);
        EXPECT_EQ(To(dlg)->minimum(), c.low);
        EXPECT_EQ(To(dlg)->maximum(), CZSUnitDlg::kMaxBound);
        EXPECT_EQ(FilterButton(dlg)->isEnabled(), c.filterButton);
        // The caption depends on the filter text, not on whether the button is enabled: in mode 8
        // with "0_1;" the button is disabled yet reads 有过滤, and the text is still given back.
        EXPECT_EQ(FilterButton(dlg)->text(),
                  given.GetFilterText().empty() ? kNoFilter : kHasFilter);

        Click(dlg, 1);
        EXPECT_EQ(dlg.result(), plat::IDOK);
        ZSRange out(77, 77);
        dlg.Generate(out);
        EXPECT_EQ(out.m_from, c.from);
        EXPECT_EQ(out.m_to, c.to);
        EXPECT_EQ(out.GetFilterText(), given.GetFilterText());
        EXPECT_EQ(out.GetDigitWidth(), 2);
    }
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(UnitDlgTest, RefusesALowerBoundAboveTheUpperOne) {
    CZSUnitDlg dlg;
    dlg.Init(ZSRange(2, 8), CZSUnitDlg::kDivisor);
    From(dlg)->setValue(9);
    To(dlg)->setValue(3);
    Click(dlg, 1);
    EXPECT_EQ(dlg.result(), 0) << "the dialog stays open";
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{kBoundsNotice});
    EXPECT_EQ(From(dlg)->value(), 9) << "what was entered stays";

    To(dlg)->setValue(12);
    Click(dlg, 1);
    EXPECT_EQ(dlg.result(), plat::IDOK);
    ZSRange out;
    dlg.Generate(out);
    EXPECT_EQ(out.m_from, 9);
    EXPECT_EQ(out.m_to, 12);
    // The first TakeNotices removed the refusal's notice, so an empty list here means that the
    // accepted OK sent none.
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(UnitDlgTest, CancelAndEscapeAnswerCancel) {
    CZSUnitDlg dlg;
    dlg.Init(ZSRange(1, 2), CZSUnitDlg::kPlain);
    Click(dlg, 2);
    EXPECT_EQ(dlg.result(), plat::IDCANCEL);
    CZSUnitDlg other;
    // Qt's own reject() would leave 0, the same value as a dialog not yet answered, so the
    // override has to set IDCANCEL for a caller to tell them apart.
    other.reject();
    EXPECT_EQ(other.result(), plat::IDCANCEL);
}

// The filter button runs the digit filter editor on the range's filter text.
TEST_F(UnitDlgTest, FilterEditorSetsTheFilterUnlessCancelled) {
    // Captured by reference: the test sets it before each press of the filter button to choose how
    // the stub leaves the editor.
    int answer = plat::IDOK;
    plat::ModalRunnerStub runner([&](QDialog& d) {
        auto* filter = dynamic_cast<ZZSFilter*>(&d);
        EXPECT_NE(filter, nullptr);
        // EXPECT_NE does not stop the lambda, so a null pointer has to be turned away here.
        if (!filter)
            return int{plat::IDCANCEL};
        // Holds on the second run because the cancelled first one stored nothing; otherwise
        // "0_32;1_6;" would be loaded.
        EXPECT_EQ(filter->generate_str(), "1_6;") << "the range's text is loaded";
        Click(*filter, ZZSFilter::kFreeBoxId);          // restrict the units
        Click(*filter, ZZSFilter::kFreeBoxId + 1 + 5);  // to 5
        if (answer == plat::IDOK)
            Click(*filter, 1);
        else
            filter->reject();
        return filter->result();
    });

    CZSUnitDlg dlg;
    dlg.Init(WithFilter(0, 99, "1_6;"), CZSUnitDlg::kPlain);
    answer = plat::IDCANCEL;
    Click(dlg, CZSUnitDlg::IDC_FILTER);
    Click(dlg, 1);
    ZSRange out;
    dlg.Generate(out);
    EXPECT_EQ(out.GetFilterText(), "1_6;");

    answer = plat::IDOK;
    Click(dlg, CZSUnitDlg::IDC_FILTER);
    EXPECT_EQ(FilterButton(dlg)->text(), kHasFilter);
    Click(dlg, 1);
    dlg.Generate(out);
    // Place 0 now allows bit 5 (32) and place 1 still bits 1 and 2 (2 + 4 = 6). So 15, with tens 1
    // and units 5, passes, and 16 fails on its units.
    EXPECT_EQ(out.GetFilterText(), "0_32;1_6;");
    EXPECT_TRUE(out.Contains(15));
    EXPECT_FALSE(out.Contains(16));
    EXPECT_EQ(runner.Runs(), 2);

    CZSUnitDlg difference;
    difference.Init(ZSRange(1, 9), CZSUnitDlg::kDifference);
    // Called directly because a click on a disabled button does nothing; this way the handler's
    // own check of the mode is tested.
    difference.OnBnClickedFilter();
    EXPECT_EQ(runner.Runs(), 2) << "a difference range has no filter";
}

TEST_F(UnitDlgTest, WithoutARunnerTheFilterStaysAsItWas) {
    CZSUnitDlg dlg;
    dlg.Init(WithFilter(0, 99, "1_6;"), CZSUnitDlg::kPlain);
    Click(dlg, CZSUnitDlg::IDC_FILTER);
    Click(dlg, 1);
    ZSRange out;
    dlg.Generate(out);
    EXPECT_EQ(out.GetFilterText(), "1_6;");
}

}  // namespace
