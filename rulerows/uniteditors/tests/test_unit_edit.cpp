#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "numdraw/KindDraw.h"
#include "rulerows/uniteditors/CUnitEdit.h"
#include "rulerows/uniteditors/tests/EditorTestSupport.h"
#include "rulerows/unitrows/tests/UnitTestSupport.h"
#include "rulerows/xbutton/CXButton.h"

namespace {

const std::wstring kMetre = L"\u7C73";             // 米
const std::wstring kCentimetre = L"\u5398\u7C73";  // 厘米
const std::wstring kLengths = L"\u957F\u5EA6";     // 长度

class UnitEditTest : public WithNotices {
protected:
    UnitEditTest() {
        editors_.editRate = [this](QWidget*, YLS& rate) {
            rate = nextRate_;
            return true;
        };
        editors_.editRange = [](QWidget*, YLSRange& range) {
            range = YLSRange(ZSRange(2, 20));
            return true;
        };
    }
    void SetText(const CUnitEdit& dialog, int id, const std::wstring& text) {
        ControlOf<QLineEdit>(dialog, id)->setText(QString::fromStdWString(text));
    }
    void AddSeries(CUnitEdit& dialog, const std::wstring& name) {
        SetText(dialog, CUnitEdit::IDC_SERIES_NAME, name);
        ASSERT_TRUE(Click(dialog, CUnitEdit::IDC_ADD_SERIES));
    }
    // Enters "1 name = rate (the base unit chosen)" and presses "+".
    void AddUnit(CUnitEdit& dialog, const std::wstring& name, const std::wstring& rate) {
        nextRate_ = Value(rate);
        ASSERT_TRUE(Click(dialog, CUnitEdit::IDC_RATE));
        SetText(dialog, CUnitEdit::IDC_UNIT_NAME, name);
        dialog.OnAddUnit();
    }
    static std::vector<std::wstring> Rates(const GroupUnit& g) {
        std::vector<std::wstring> rates;
        for (const OneUnit& u : g.m_Units)
            rates.push_back(u.NAME + L"=" + u.RT.GetText() + L"/" + std::to_wstring(u.RT.WO));
        return rates;
    }
    // What the rate and the range button draw, as "rate | range".
    static std::wstring Drawn(const CUnitEdit& dialog) {
        // CXButton has no meta-object of its own, so a plain push button must not pass as one.
        const auto* rate = dynamic_cast<CXButton*>(ControlOf<QWidget>(dialog, CUnitEdit::IDC_RATE));
        const auto* range =
            dynamic_cast<CXButton*>(ControlOf<QWidget>(dialog, CUnitEdit::IDC_RANGE));
        const auto* rt = rate ? dynamic_cast<const YLSDraw*>(rate->CellValue(0, 0)) : nullptr;
        const auto* dr =
            range ? dynamic_cast<const YLSRangeDraw*>(range->CellValue(0, 0)) : nullptr;
        if (!rt || !dr)
            return L"nothing drawn";
        return rt->Value().GetText() + L" | " + dr->Value().GetText();
    }
    UnitValueEditors editors_;
    YLS nextRate_;
};

TEST_F(UnitEditTest, TheValueButtonsDrawTheEditedUnitsRateAndRange) {
    CUnitEdit dialog(nullptr, editors_);
    const std::wstring start = Drawn(dialog);  // no series: the scratch unit, 1 and [0, 10]
    EXPECT_EQ(start, YLS(1).GetText() + L" | " + YLSRange(ZSRange(0, 10)).GetText());
    AddSeries(dialog, kLengths);
    const std::wstring empty = Drawn(dialog);  // a series without units: a default unit
    EXPECT_EQ(empty, OneUnit().RT.GetText() + L" | " + OneUnit().DR.GetText());
    AddUnit(dialog, kMetre, L"1");

    // An edit is drawn at once, before "+" stores it.
    nextRate_ = Value(L"0.01");
    ASSERT_TRUE(Click(dialog, CUnitEdit::IDC_RATE));
    ASSERT_TRUE(Click(dialog, CUnitEdit::IDC_RANGE));
    const std::wstring edited =
        YLS(Value(L"0.01")).GetText() + L" | " + YLSRange(ZSRange(2, 20)).GetText();
    EXPECT_EQ(Drawn(dialog), edited);
    EXPECT_FALSE(dialog.grab().isNull());  // and painted from the edited unit
    SetText(dialog, CUnitEdit::IDC_UNIT_NAME, kCentimetre);
    dialog.OnAddUnit();
    EXPECT_EQ(Drawn(dialog), edited);

    // Choosing a unit, then a series, draws what they hold.
    auto* units = ControlOf<QTableWidget>(dialog, CUnitEdit::IDC_UNIT_LIST);
    emit units->cellClicked(1, 0);  // 米: rate 1, the default range it was added with
    EXPECT_EQ(Drawn(dialog), YLS(1).GetText() + L" | " + OneUnit().DR.GetText());
    emit units->cellClicked(0, 0);  // 厘米
    EXPECT_EQ(Drawn(dialog), edited);
    AddSeries(dialog, L"重量");  // 重量
    EXPECT_EQ(Drawn(dialog), empty);
    emit ControlOf<QTableWidget>(dialog, CUnitEdit::IDC_SERIES_LIST)->cellClicked(0, 0);
    EXPECT_EQ(Drawn(dialog), edited);
}

TEST_F(UnitEditTest, RatesAreStoredRelativeToTheBaseUnitAndNormalised) {
    CUnitEdit dialog(nullptr, editors_);
    AddSeries(dialog, kLengths);
    AddUnit(dialog, kMetre, L"5");  // the first unit gets rate 1 whatever was entered
    AddUnit(dialog, kCentimetre, L"0.01");
    AddUnit(dialog, L"half", L"0&1/2");
    AddUnit(dialog, L"two", L"2.0");
    ASSERT_EQ(dialog.Config().m_Groups.size(), 1u);
    EXPECT_EQ(Rates(dialog.Config().m_Groups[0]),
              (std::vector<std::wstring>{kCentimetre + L"=0.01/2", L"half=0.5/2", kMetre + L"=1/1",
                                         L"two=2/1"}));
    // Relative to a unit other than the base: 1 ten = 5 two = 10 base units.
    auto* base = ControlOf<QComboBox>(dialog, CUnitEdit::IDC_BASE_UNIT);
    base->setCurrentText(QStringLiteral("two"));
    AddUnit(dialog, L"ten", L"5");
    EXPECT_EQ(Rates(dialog.Config().m_Groups[0]).back(), L"ten=10/1");
    EXPECT_EQ(ControlOf<QTableWidget>(dialog, CUnitEdit::IDC_UNIT_LIST)->rowCount(), 5);

    // The same unit again, or a rate that is no number above 0: refused with a notice.
    TakeNotices();
    dialog.ShowUnit(dialog.Config().m_Groups[0].m_Units[2]);
    dialog.OnAddUnit();
    AddUnit(dialog, L"zero", L"0");
    EXPECT_EQ(TakeNotices().size(), 2u);
    EXPECT_EQ(dialog.Config().m_Groups[0].m_Units.size(), 5u);
}

TEST_F(UnitEditTest, TheBaseUnitAndFixedUnitsAreNotDeleted) {
    CUnitEdit dialog(nullptr, editors_);
    AddSeries(dialog, kLengths);
    AddUnit(dialog, kMetre, L"1");
    AddUnit(dialog, kCentimetre, L"0.01");
    const GroupUnit& g = dialog.Config().m_Groups[0];
    auto* del = ControlOf<QWidget>(dialog, CUnitEdit::IDC_DEL_UNIT);
    dialog.ShowUnit(g.m_Units[1]);  // 米, rate 1, beside 厘米
    EXPECT_FALSE(del->isEnabled());
    dialog.ShowUnit(g.m_Units[0]);
    EXPECT_TRUE(del->isEnabled());
    dialog.OnDelUnit();
    ASSERT_EQ(g.m_Units.size(), 1u);
    EXPECT_TRUE(del->isEnabled());  // 米 alone may go

    std::string text = dialog.Generate();
    serialize_utf8 root;
    ASSERT_TRUE(root.load(text));
    root.find_child("GU")->find_child("OU")->set_attr_int("F", 1);
    CUnitEdit loaded(nullptr, editors_);
    loaded.Init(root.generate());
    loaded.ShowSeries(0);
    EXPECT_FALSE(ControlOf<QWidget>(loaded, CUnitEdit::IDC_DEL_UNIT)->isEnabled());
    loaded.OnDelUnit();
    EXPECT_EQ(loaded.Config().m_Groups[0].m_Units.size(), 1u);
}

TEST_F(UnitEditTest, SeriesNamesUnitNamesAndTheText) {
    CUnitEdit dialog(nullptr, editors_);
    dialog.OnAddUnit();  // no series yet
    EXPECT_EQ(TakeNotices().size(), 1u);

    AddSeries(dialog, kLengths);
    AddUnit(dialog, kMetre, L"1");
    ASSERT_TRUE(Click(dialog, CUnitEdit::IDC_RANGE));
    ControlOf<QComboBox>(dialog, CUnitEdit::IDC_STYLE)->setCurrentIndex(1);
    dialog.OnStyle(1);
    AddUnit(dialog, L"\u5206\u7C73", L"0.1");  // 分米 with range [2, 20] and a border
    AddSeries(dialog, L"  ");
    AddSeries(dialog, L"\u91CD\u91CF");  // 重量, left without units
    // A series of an existing name cannot be added.
    SetText(dialog, CUnitEdit::IDC_SERIES_NAME, L" " + kLengths);
    EXPECT_FALSE(ControlOf<QWidget>(dialog, CUnitEdit::IDC_ADD_SERIES)->isEnabled());
    ASSERT_EQ(dialog.Config().m_Groups.size(), 2u);

    // Names that problem texts would cut apart.
    dialog.ShowSeries(0);
    TakeNotices();
    for (const std::wstring bad : {L"a#b", L"a|b", L"1\uFF1D2", L"a\uFF0Bb", L"a\uFF0Db"}) {
        AddUnit(dialog, bad, L"3");
        AddSeries(dialog, bad);
        const auto notices = TakeNotices();
        ASSERT_EQ(notices.size(), 2u);
        EXPECT_NE(notices[0].find(bad[1]), std::wstring::npos);
    }
    EXPECT_EQ(dialog.Config().m_Groups.size(), 2u);
    EXPECT_EQ(dialog.Config().m_Groups[0].m_Units.size(), 2u);

    // The empty series is not written and is gone after Init; a text of another root changes
    // nothing.
    CUnitEdit again(nullptr);
    again.Init(dialog.Generate());
    ASSERT_EQ(again.Config().m_Groups.size(), 1u);
    const GroupUnit& g = again.Config().m_Groups[0];
    EXPECT_EQ(g.NAME, kLengths);
    ASSERT_EQ(g.m_Units.size(), 2u);
    EXPECT_EQ(g.m_Units[0].T, 1);
    EXPECT_EQ(g.m_Units[0].DR.m_ZS.m_to, 20);
    serialize_utf8 other("XX");
    again.Init(other.generate());
    again.Init("not a tree");
    EXPECT_EQ(again.Config().m_Groups.size(), 1u);
}

}  // namespace
