/*
 * Checks the range settings dialog, CLumdarDlg, and the part editor it opens, YLSUnitRange,
 * through their controls. A test loads a row or a range with Init in one mode, changes controls by
 * id, presses OK (id 1) and reads the result, the notices and what Generate writes back. A result
 * that stays 0 means OK was refused. Only the part editor test needs a modal runner, since the
 * other tests open no second dialog.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "platform/runtime/ModalDialog.h"
#include "rulerows/intcore/tests/RowTestSupport.h"
#include "rulerows/lumdar/CLumdarDlg.h"
#include "rulerows/lumdar/YLSUnitRange.h"
#include "rulerows/tessik/tests/TessikTestSupport.h"

namespace {

using L = CLumdarDlg;

// "请检查 " + what + " 范围"
std::wstring Check(const std::wstring& what) {
    return L"\u8BF7\u68C0\u67E5 " + what + L" \u8303\u56F4";
}
const std::wstring kInteger = L"\u6574\u6570", kDecimal = L"\u5C0F\u6570",
                   kFraction = L"\u5206\u6570", kMid = L"\u4E2D\u95F4\u503C";
const std::wstring kNoRelation =
    L"\u5206\u6570-\u5206\u5B50\u5206\u6BCD \u5927\u5C0F\u5173\u7CFB\u81F3\u5C11\u6307\u5B9A"
    L"\u4E00\u4E2A";

// Enabled reports ids in this order, with kMidIds after them, so an expected list has to be
// written in the same order to match.
constexpr int kKindIds[] = {
    L::IDC_INTEGER_KIND, L::IDC_ZS,        L::IDC_DECIMAL_KIND,  L::IDC_XS_Z,  L::IDC_XS_X,
    L::IDC_PLACES,       L::IDC_RECURRING, L::IDC_FRACTION_KIND, L::IDC_FS_Z,  L::IDC_FS_FZ,
    L::IDC_FS_FM,        L::IDC_LOWEST,    L::IDC_LESS,          L::IDC_EQUAL, L::IDC_GREATER};
constexpr int kMidIds[] = {L::IDC_EXPLICIT, L::IDC_DEFAULT_LIMIT, L::IDC_MID};

// The ids of the controls that are enabled, among the kind and intermediate controls.
std::vector<int> Enabled(const L& dlg) {
    std::vector<int> ids;
    for (int id : kKindIds)
        if (ControlOf<QWidget>(dlg, id)->isEnabled())
            ids.push_back(id);
    for (int id : kMidIds)
        if (ControlOf<QWidget>(dlg, id)->isEnabled())
            ids.push_back(id);
    return ids;
}
bool Checked(const L& dlg, int id) {
    return ControlOf<QAbstractButton>(dlg, id)->isChecked();
}

// The integer part is fixed at [1, 5], so a refusal comes from the digits, the places or the
// recurring count.
YLSRange Decimal(int b, int cb, ZSRange digits) {
    XSRange xs;
    xs.B = b;
    xs.CB = cb;
    xs.m_ZS = ZSRange(1, 5);
    xs.m_XS = digits;
    return YLSRange(xs);
}

class LumdarDlgTest : public WithNotices {};

TEST_F(LumdarDlgTest, ModesAndKindsEnableTheirControls) {
    ZYLSCoreRow row;
    row.DL = Decimal(2, 0, ZSRange(5, 25));
    // Clears the flag for the default limit, so the left side opens with its explicit intermediate
    // range.
    row.ML_A = false;
    {
        L dlg;
        dlg.Init(row, L::kLeft);
        EXPECT_TRUE(Checked(dlg, L::IDC_DECIMAL_KIND));
        EXPECT_TRUE(Checked(dlg, L::IDC_EXPLICIT));
        // Decimal is the chosen kind, so of the part controls only the decimal's four are live;
        // the three kind buttons stay live to allow a change.
        EXPECT_EQ(
            Enabled(dlg),
            (std::vector<int>{L::IDC_INTEGER_KIND, L::IDC_DECIMAL_KIND, L::IDC_XS_Z, L::IDC_XS_X,
                              L::IDC_PLACES, L::IDC_RECURRING, L::IDC_FRACTION_KIND,
                              L::IDC_EXPLICIT, L::IDC_DEFAULT_LIMIT, L::IDC_MID}));
        Click(dlg, L::IDC_DEFAULT_LIMIT);
        EXPECT_FALSE(ControlOf<QWidget>(dlg, L::IDC_MID)->isEnabled());
        Click(dlg, L::IDC_INTEGER_KIND);
        EXPECT_TRUE(ControlOf<QWidget>(dlg, L::IDC_ZS)->isEnabled());
        EXPECT_FALSE(ControlOf<QWidget>(dlg, L::IDC_XS_X)->isEnabled());
    }
    {
        L dlg;  // mode 3: only the intermediate-value section
        dlg.Init(row, L::kValue);
        for (int id : {L::IDC_INTEGER_KIND, L::IDC_DECIMAL_KIND, L::IDC_FRACTION_KIND})
            EXPECT_FALSE(Checked(dlg, id));
        // IDC_MID is off because MV_A keeps its default here, which stands for the default limit.
        EXPECT_EQ(Enabled(dlg), (std::vector<int>{L::IDC_EXPLICIT, L::IDC_DEFAULT_LIMIT}));
        Click(dlg, L::IDC_EXPLICIT);
        EXPECT_TRUE(ControlOf<QWidget>(dlg, L::IDC_MID)->isEnabled());
    }
    {
        L dlg;  // mode 4 with integers and fractions only
        FSRange fs(ZSRange(0, 1), ZSRange(1, 9), ZSRange(2, 10));
        // 12 is 8 + 4, which ticks IDC_LOWEST and IDC_GREATER and leaves IDC_LESS, the bit worth
        // 1, clear.
        fs.m_C = 12;
        dlg.Init(YLSRange(fs), L::kRange, L::kIntegerKind | L::kFractionKind);
        EXPECT_TRUE(Checked(dlg, L::IDC_FRACTION_KIND));
        EXPECT_TRUE(Checked(dlg, L::IDC_GREATER));
        EXPECT_TRUE(Checked(dlg, L::IDC_LOWEST));
        EXPECT_FALSE(Checked(dlg, L::IDC_LESS));
        EXPECT_EQ(Enabled(dlg),
                  (std::vector<int>{L::IDC_INTEGER_KIND, L::IDC_FRACTION_KIND, L::IDC_FS_Z,
                                    L::IDC_FS_FZ, L::IDC_FS_FM, L::IDC_LOWEST, L::IDC_LESS,
                                    L::IDC_EQUAL, L::IDC_GREATER}));
    }
}

FSRange Fraction(int flags) {
    FSRange fs;  // the parts are set one by one: with flags 9 they give no fraction
    fs.m_C = flags;
    // Every numerator, 5 to 9, exceeds every denominator, 2 to 4, so the range has fractions under
    // > but none under <.
    fs.m_FZ = ZSRange(5, 9);
    fs.m_FM = ZSRange(2, 4);
    return fs;
}

// Two places hold digits up to 99, so [0, 99] passes with 2 places and [0, 100] is refused. The
// recurring count may equal the places (2 of 2) but not exceed them (3 of 2). An intermediate
// range of [5, 4] fails as its lower bound is above the upper.
TEST_F(LumdarDlgTest, OkChecksEveryPartInOrder) {
    // Each case starts from a valid range and sets the places, the recurring count and the
    // relation boxes (< = >) as the user would.
    const struct {
        YLSRange range;
        int places, recurring;
        // Bit 0 ticks <, bit 1 = and bit 2 >, so 4 stands for > alone.
        int relations;
        ZSRange mid;
        std::wstring notice;  // empty: accepted
    } cases[] = {
        {YLSRange(ZSRange(0, 100)), 1, 0, 1, ZSRange(0, 0), L""},
        {Decimal(3, 0, ZSRange(0, 99)), 2, 0, 1, ZSRange(0, 0), L""},
        {Decimal(3, 0, ZSRange(0, 100)), 2, 0, 1, ZSRange(0, 0), Check(kDecimal)},
        {Decimal(2, 0, ZSRange(0, 99)), 2, 2, 1, ZSRange(0, 0), L""},  // all places recur
        {Decimal(2, 0, ZSRange(0, 99)), 2, 3, 1, ZSRange(0, 0), Check(kDecimal)},
        {Decimal(9, 0, ZSRange(0, 999999999)), 9, 0, 1, ZSRange(0, 0), L""},
        // the relation boxes are needed whatever the kind
        {YLSRange(ZSRange(0, 100)), 1, 0, 0, ZSRange(0, 0), kNoRelation},
        {YLSRange(ZSRange(0, 100)), 1, 0, 1, ZSRange(5, 4), Check(kMid)},
        {YLSRange(Fraction(12)), 1, 0, 4, ZSRange(0, 0), L""},
        // no numerator below a denominator
        {YLSRange(Fraction(12)), 1, 0, 1, ZSRange(0, 0), Check(kFraction)},
    };
    for (const auto& c : cases) {
        // Marks a failure with one number: "[0, 100]" has 8 characters, so with 1 place and no
        // recurrence the trace shows 810.
        SCOPED_TRACE(c.range.GetText().size() * 100 + c.places * 10 + c.recurring);
        ZYLSCoreRow row;
        row.DR = c.range;
        row.MR = c.mid;
        // With the default limit off, the explicit range in MR is what OK checks.
        row.MR_A = false;
        L dlg;
        dlg.Init(row, L::kRight);
        ControlOf<QSpinBox>(dlg, L::IDC_PLACES)->setValue(c.places);
        ControlOf<QSpinBox>(dlg, L::IDC_RECURRING)->setValue(c.recurring);
        const int relationIds[] = {L::IDC_LESS, L::IDC_EQUAL, L::IDC_GREATER};
        for (int i = 0; i < 3; ++i)
            ControlOf<QCheckBox>(dlg, relationIds[i])->setChecked((c.relations >> i) & 1);
        Click(dlg, 1);
        const std::vector<std::wstring> notices = TakeNotices();
        if (c.notice.empty()) {
            EXPECT_EQ(dlg.result(), plat::IDOK);
            EXPECT_TRUE(notices.empty());
            ZYLSCoreRow out;
            dlg.Generate(out);
            EXPECT_EQ(out.DR.Kind(), c.range.Kind());
            // Holds for integers and fractions too: the places box is stored whatever kind is
            // chosen.
            EXPECT_EQ(out.DR.m_XS.B, c.places);
            EXPECT_FALSE(out.MR_A);
            serialize_utf8 node;
            node.set_name("ROW");
            EXPECT_NO_THROW(out.Generate(&node));  // what OK accepts can be stored
        } else {
            EXPECT_EQ(dlg.result(), 0);
            // A single notice shows that checking stops at the first part refused.
            EXPECT_EQ(notices, std::vector<std::wstring>{c.notice});
        }
    }
}

TEST_F(LumdarDlgTest, GenerateWritesOnlyWhatTheModeEdits) {
    ZYLSCoreRow row;
    row.MV = ZSRange(3, 30);
    row.MV_A = false;
    L value;
    value.Init(row, L::kValue);
    Click(value, L::IDC_DEFAULT_LIMIT);
    Click(value, 1);
    ASSERT_EQ(value.result(), plat::IDOK);
    // Set apart from row in MV_A and DL, so that a write, or its absence, can be seen.
    ZYLSCoreRow out;
    out.MV_A = false;
    out.DL = YLSRange(ZSRange(7, 8));
    value.Generate(out);
    EXPECT_TRUE(out.MV_A);
    // The range itself is kept and written even with the default limit chosen.
    EXPECT_EQ(out.MV.GetText(), L"[3, 30]");
    EXPECT_EQ(out.DL.GetText(), L"[7, 8]");
    YLSRange untouched(ZSRange(1, 2));
    value.Generate(untouched);  // mode 3 writes no range
    EXPECT_EQ(untouched.GetText(), L"[1, 2]");

    L range;
    range.Init(YLSRange(ZSRange(4, 9)), L::kRange, L::kAllKinds);
    Click(range, 1);
    ZYLSCoreRow kept;
    range.Generate(kept);  // mode 4 writes no row
    EXPECT_EQ(kept.DL.GetText(), ZYLSCoreRow().DL.GetText());
    YLSRange got;
    range.Generate(got);
    EXPECT_EQ(got.GetText(), L"[4, 9]");
}

TEST_F(LumdarDlgTest, PartEditorsOpenInTheirModesAndCancelKeepsThePart) {
    FSRange fs(ZSRange(0, 0), ZSRange(1, 3), ZSRange(0, 5));
    L dlg;
    dlg.Init(YLSRange(fs), L::kRange, L::kAllKinds);
    int seenMode = 0;
    int seenLow = -1;
    // Captured by reference, so changing it between clicks changes how the next editor ends.
    int answer = plat::IDCANCEL;
    plat::ModalRunnerStub runner([&](QDialog& d) {
        // The reference cast throws if another kind of dialog opens, which fails the test.
        auto& editor = dynamic_cast<YLSUnitRange&>(d);
        seenMode = editor.GetMode();
        seenLow = ControlOf<QSpinBox>(editor, YLSUnitRange::IDC_FROM)->value();
        if (answer == plat::IDCANCEL)
            return answer;
        ControlOf<QSpinBox>(editor, YLSUnitRange::IDC_FROM)->setValue(0);  // held at 1
        Click(editor, 1);
        return editor.result();
    });
    auto* fm = ControlOf<QPushButton>(dlg, L::IDC_FS_FM);
    const QString before = fm->text();
    fm->click();
    EXPECT_EQ(seenMode, YLSUnitRange::kDenominator);
    EXPECT_EQ(seenLow, 1);  // [0, 5] opens as [1, 5]
    // The editor had raised the bound to 1 for display, but a cancel must not carry that back.
    EXPECT_EQ(fm->text(), before);
    answer = plat::IDOK;
    fm->click();
    EXPECT_EQ(fm->text(), QStringLiteral("[1, 5]"));
    Click(dlg, L::IDC_DECIMAL_KIND);
    ControlOf<QPushButton>(dlg, L::IDC_XS_X)->click();
    EXPECT_EQ(seenMode, YLSUnitRange::kDecimalDigits);
    EXPECT_TRUE(TakeNotices().empty());
}

TEST_F(LumdarDlgTest, AFractionWithADenominatorBelowOneIsRefused) {
    FSRange fs(ZSRange(0, 0), ZSRange(1, 3), ZSRange(0, 5));
    L dlg;
    dlg.Init(YLSRange(fs), L::kRange, L::kAllKinds);
    // No part editor is opened, so nothing raises the denominator's 0 to 1 and OK has to catch it.
    Click(dlg, 1);
    EXPECT_EQ(dlg.result(), 0);
    EXPECT_EQ(TakeNotices(), std::vector<std::wstring>{Check(kFraction)});
}

}  // namespace
