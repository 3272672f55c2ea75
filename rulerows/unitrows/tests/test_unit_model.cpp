/*
 * Checks unit records, the groups that choose and fill them, and the conversion rows made of such
 * groups. A typical test builds a group, whose units end up ascending by rate, chooses units by
 * index or by combination code, sets a target range in base units, and then walks the fillings or
 * asks for one total. The walks call back into small UnitSearch rows defined here, which count,
 * record, refuse or end the search, so the tests see which values were offered and whether the
 * depth counter came back to 0. Malformed texts still load, so their faults are looked for in the
 * diagnostics gathered through the fixture's fake bus. The last tests cover whole row texts and
 * bringing a row in line with a unit set.
 */
#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "foundation/records/FengShu.h"
#include "interfaces/BusIds.h"
#include "platform/runtime/crt_rand.h"
#include "rulerows/unitrows/GroupUnit.h"
#include "rulerows/unitrows/OneUnit.h"
#include "rulerows/unitrows/UnitSearch.h"
#include "rulerows/unitrows/tests/UnitTestSupport.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

const std::wstring kMetre = L"\u7C73";             // 米
const std::wstring kCentimetre = L"\u5398\u7C73";  // 厘米
const std::wstring kKilometre = L"\u5343\u7C73";   // 千米
const std::wstring kDecimetre = L"\u5206\u7C73";   // 分米
const std::wstring kLength = L"\u957F\u5EA6";      // 长度

// A unit whose value range is [from, to], its scaled range computed.
OneUnit Ranged(const std::wstring& name, const std::wstring& rate, int from, int to) {
    // Unit fills only the default range, so the value range is set here, and before
    // UpdateScaledRange, which works from it and the rate: 1 to 9 at rate 1000 becomes
    // [1000,9000].
    OneUnit u = Unit(name, rate);
    u.RG = YLSRange(ZSRange(from, to));
    u.UpdateScaledRange();
    return u;
}

// The order of the units passed in does not matter: AddUnit leaves m_Units ascending by rate.
// Tests that index m_Units count in that order, so adding 米, 分米, 千米 puts 分米 at index 0.
GroupUnit Group(const std::vector<OneUnit>& units, int combine = 1) {
    GroupUnit g;
    g.NAME = kLength;
    g.m_nCombine = combine;
    // ASSERT_TRUE can only leave a function that returns void. This helper returns a group, so a
    // refused unit is reported with EXPECT_TRUE and the test goes on.
    for (const OneUnit& u : units)
        EXPECT_TRUE(g.AddUnit(u));
    return g;
}

// A row that takes every value; EmitProblem records the filling's key and answers `take`.
class RecordingRow final : public UnitSearch {
public:
    // The row only borrows the group, which must be the one being walked and must outlive the row.
    // Without a group no keys are recorded. With take false the search is never satisfied and goes
    // on to the next filling.
    explicit RecordingRow(const GroupUnit* group = nullptr, bool take = true)
        : group_(group), take_(take) {}
    void increace() override { ++depth; }
    void decreace() override { --depth; }
    bool AcceptValue() override { return true; }
    bool EmitProblem() override {
        // The key has to be read here, while the group holds the offered filling; once the walk
        // moves on, the units carry other values.
        if (group_)
            keys.push_back(group_->GetKey());
        return take_;
    }
    // Every increace must be matched by a decreace once the units run out, so an exhausted search
    // leaves this at 0.
    int depth = 0;
    std::vector<std::wstring> keys;

private:
    const GroupUnit* group_;
    bool take_;
};

std::wstring RangeText(const ZSRange& r) {
    return L"[" + std::to_wstring(r.m_from) + L"," + std::to_wstring(r.m_to) + L"]";
}

class UnitModel : public ::testing::Test {
protected:
    // The bus must be registered before the code under test reports anything, and TearDown takes
    // the global pointer back because the bus is a member that dies with the fixture.
    void SetUp() override {
        SetTivolkPtr(&bus_);
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
    }
    void TearDown() override { SetTivolkPtr(nullptr); }
    // Matches a part of any text gathered so far, so a test that looks for one step's diagnostic
    // clears the texts first. The sought parts are conditions as the diagnostics spell them;
    // rewording such a condition in the tested code means changing it here too.
    bool Diagnosed(const std::string& check) const {
        for (const std::string& t : diagnostics_.texts)
            if (t.find(check) != std::string::npos)
                return true;
        return false;
    }

    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
};

TEST_F(UnitModel, GroupTextRoundTripKeyAndNames) {
    const std::wstring text = kLength + L"#[3@" + kKilometre + L"]|[20@" + kMetre + L"]|";
    GroupUnit g;
    EXPECT_TRUE(g.LoadFromStr(L"  " + text + L" "));
    EXPECT_EQ(g.NAME, kLength);
    ASSERT_EQ(g.m_RandOU.size(), 2u);
    // Loading turns the order round: the text names 千米 first, the list holds 米 first. ToString and
    // GetUnitsText turn it back, so the text survives the round trip, while GetKey follows the
    // list and begins with 20.
    EXPECT_EQ(Names(g.m_RandOU), kMetre + L" " + kKilometre);
    EXPECT_EQ(g.m_RandOU[0].m_RandData.GetText(), L"20");
    EXPECT_EQ(g.ToString(false), text);
    EXPECT_EQ(g.GetKey(), L"20;" + kMetre + L";3;" + kKilometre + L";");
    EXPECT_EQ(g.GetUnitsText(), L"[" + kKilometre + L"][" + kMetre + L"]");

    // The blank form replaces the values only. It loads again with ___ as an ordinary value text,
    // and so it comes out unchanged even when blanks are not asked for.
    const std::wstring blank = kLength + L"#[___@" + kKilometre + L"]|[___@" + kMetre + L"]|";
    EXPECT_EQ(g.ToString(true), blank);
    GroupUnit b;
    EXPECT_TRUE(b.LoadFromStr(blank));
    ASSERT_EQ(b.m_RandOU.size(), 2u);
    EXPECT_EQ(b.m_RandOU[1].m_RandData.GetText(), L"___");
    EXPECT_EQ(b.ToString(false), blank);
    EXPECT_TRUE(diagnostics_.texts.empty());
}

TEST_F(UnitModel, IntegerValuedDecimalsAndFractionsAreWrittenAsIntegers) {
    OneUnit u;
    u.NAME = kMetre;
    // Only the worth of the value decides how it is written: the decimal 5.0 and the fraction
    // worth 2 lose their form and become 5 and 2, while 2.5 is not whole and stays as it is.
    u.m_RandData = Value(L"5.0");
    EXPECT_EQ(u.ToString(false), L"[5@" + kMetre + L"]");
    u.m_RandData = YLS(FengShu(2, 0, 7));
    EXPECT_EQ(u.ToString(false), L"[2@" + kMetre + L"]");
    u.m_RandData = Value(L"2.5");
    EXPECT_EQ(u.ToString(false), L"[2.5@" + kMetre + L"]");
    // The key keeps the full value text.
    GroupUnit g;
    g.m_RandOU.push_back(u);
    g.m_RandOU.back().m_RandData = Value(L"5.0");
    EXPECT_EQ(g.GetKey(), Value(L"5.0").GetText() + L";" + kMetre + L";");
}

TEST_F(UnitModel, MalformedTextsLoadWithDiagnosticsAndNeverCrash) {
    struct Case {
        std::wstring text;
        const char* check;  // nullptr: no diagnostic expected
    };
    // The first check wants the @ beyond index 1, which leaves at least one character of value
    // after the bracket. In "[3@" it stands at index 2 and passes, in "[@" at index 1 and fails,
    // and a text with no @ at all fails the same check.
    const std::vector<Case> units = {
        {L"[3" + kMetre + L"]", "nPos > 1"},
        {L"[@" + kMetre + L"]", "nPos > 1"},
        {L"", "str.GetLength() > 2"},
        {L"3@" + kMetre + L"]", "str.GetAt(0) == L'['"},
        {L"[3@" + kMetre, "str.GetAt(str.GetLength() - 1) == L']'"},
        {L"[x y@" + kMetre + L"]", nullptr},  // free text is a value
    };
    for (const Case& c : units) {
        diagnostics_.texts.clear();
        OneUnit u;
        // The load answers true even for a malformed text, so the return value tells a caller
        // nothing about the form of the text; the diagnostic is the sign of it.
        EXPECT_TRUE(u.LoadFromStr(c.text));
        if (c.check) {
            EXPECT_TRUE(Diagnosed(c.check)) << c.check;
        }
    }
    // Names holding the separators, and texts without units, load without a crash.
    const std::vector<std::wstring> groups = {L"",
                                              L"#",
                                              L"|",
                                              L"a#|",
                                              L"a#[1@b#c]|",
                                              L"a#[1@b|c]|",
                                              L"a#[1@\uFF1D]|[2@]|",
                                              L"a#[1@b]",
                                              L"#[1@b]|[|]|",
                                              L"a#[@]|[@@]|[]|"};
    for (const std::wstring& t : groups) {
        // ToString and GetKey run on whatever the load left in the group. Their results are not
        // compared: the point is that partly filled records can still be written.
        GroupUnit g;
        EXPECT_TRUE(g.LoadFromStr(t));
        g.ToString(false);
        g.GetKey();
    }
    GroupUnit empty;
    diagnostics_.texts.clear();
    empty.LoadFromStr(L"a#");
    EXPECT_TRUE(Diagnosed("m_RandOU.size() > 0"));
    // A unit text holding "|" is written unchanged with a diagnostic.
    GroupUnit bar;
    // The unit is put straight into the chosen list with no value of its own, which is why 0 is
    // written before the @.
    bar.NAME = L"a";
    bar.m_RandOU.push_back(Unit(L"b|c", L"1"));
    diagnostics_.texts.clear();
    EXPECT_EQ(bar.ToString(false), L"a#[0@b|c]|");
    EXPECT_TRUE(Diagnosed("strOu.Find(Sp) < 0"));
}

TEST_F(UnitModel, SyncRatesGivesCombinedQuantitiesTheirRanges) {
    GroupUnit configured =
        Group({Ranged(kKilometre, L"1000", 1, 9999), Ranged(kMetre, L"1", 1, 9999),
               Ranged(kCentimetre, L"0.01", 1, 9999)});
    GroupUnit g = configured;
    // With two units combined, each amount must stay below one of the next larger unit. 厘米 is
    // capped at 1 / 0.01 - 1 = 99 and 米 at 1000 / 1 - 1 = 999; 千米 has nothing above it and keeps
    // 9999. The scaled range must follow the narrowed range, not the old one.
    g.m_nCombine = 2;
    g.SyncRates(configured);
    ASSERT_EQ(Names(g.m_Units), kCentimetre + L" " + kMetre + L" " + kKilometre);
    EXPECT_EQ(RangeText(g.m_Units[0].RG.GetIntRange()), L"[1,99]");
    EXPECT_EQ(RangeText(g.m_Units[1].RG.GetIntRange()), L"[1,999]");
    EXPECT_EQ(RangeText(g.m_Units[2].RG.GetIntRange()), L"[1,9999]");
    EXPECT_EQ(g.m_Units[0].RG.Kind(), YLS::kInteger);
    EXPECT_EQ(RangeText(g.m_Units[1].m_ScaledRg), L"[1,999]");

    // Combine 1 takes the rates only.
    GroupUnit single = configured;
    single.SyncRates(configured);
    EXPECT_EQ(RangeText(single.m_Units[0].RG.GetIntRange()), L"[1,9999]");

    // A unit of equal rate is passed over; a range wholly above the cap becomes [1, ratio - 1].
    OneUnit also = Ranged(L"m", L"1", 1, 9999);
    GroupUnit eq =
        Group({Ranged(kMetre, L"1", 2000, 3000), also, Ranged(kKilometre, L"1000", 1, 9)}, 2);
    // The group is its own configuration here, so the rates stay and only the ranges change. Both
    // units of rate 1 are measured against 千米, giving 1000 / 1 - 1 = 999; measured against each
    // other the cap would be 1 / 1 - 1 = 0 and leave no value.
    eq.SyncRates(eq);
    ASSERT_EQ(eq.m_Units.size(), 3u);
    EXPECT_EQ(RangeText(eq.m_Units[0].RG.GetIntRange()), L"[1,999]");
    EXPECT_EQ(RangeText(eq.m_Units[1].RG.GetIntRange()), L"[1,999]");
    EXPECT_EQ(RangeText(eq.m_Units[2].RG.GetIntRange()), L"[1,9]");
}

TEST_F(UnitModel, SyncRatesKeepsAscendingOrderAfterARateChange) {
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 9), Ranged(kDecimetre, L"0.1", 1, 9),
                         Ranged(kKilometre, L"1000", 1, 9)});
    GroupUnit configured = g;
    // Writing the rate directly leaves configured out of order. SyncRates must therefore sort g
    // again after taking the rates, and scale with the new one: 1 to 9 at 5000 gives [5000,45000].
    configured.m_Units[0].RT = Value(L"5000");  // 分米 now the largest
    g.SyncRates(configured);
    EXPECT_EQ(Names(g.m_Units), kMetre + L" " + kKilometre + L" " + kDecimetre);
    EXPECT_EQ(g.m_Units[2].RT.GetText(), L"5000");
    EXPECT_EQ(RangeText(g.m_Units[2].m_ScaledRg), L"[5000,45000]");
}

TEST_F(UnitModel, StylesPruningDisabledUnitsSameChoiceAndSwap) {
    GroupUnit configured = Group({Ranged(kMetre, L"1", 1, 9), Ranged(kKilometre, L"1000", 1, 9)});
    configured.m_Units[1].T = 1;
    GroupUnit g;
    // Loading reverses the text, so x lands at index 0, 米 at 1 and 千米 at 2. The configured group
    // has no x, and its presence must not keep the styles of the other two from being taken over.
    g.LoadFromStr(kLength + L"#[3@" + kKilometre + L"]|[20@" + kMetre + L"]|[1@x]|");
    g.SyncStyles(configured);
    EXPECT_EQ(g.m_RandOU[2].T, 1);  // 千米
    EXPECT_EQ(g.m_RandOU[1].T, 0);

    GroupUnit held = Group({Ranged(kCentimetre, L"0.01", 1, 9), Ranged(kMetre, L"1", 1, 9),
                            Ranged(kKilometre, L"1000", 1, 9)});
    // 厘米 goes because the configured group does not have it. That moves 米 to index 0, so the next
    // step switches off 米 and leaves 千米 alone.
    held.PruneUnits(configured);
    EXPECT_EQ(Names(held.m_Units), kMetre + L" " + kKilometre);
    held.m_Units[0].V = false;
    held.RemoveDisabledUnits();
    EXPECT_EQ(Names(held.m_Units), kKilometre);

    GroupUnit a;
    a.LoadFromStr(kLength + L"#[3@" + kKilometre + L"]|[20@" + kMetre + L"]|");
    GroupUnit b;
    b.LoadFromStr(kLength + L"#[7@" + kKilometre + L"]|[5@" + kMetre + L"]|");
    // Only the chosen units count, not their values: 3 and 20 against 7 and 5 is still the same
    // choice. The units of c below are a part of those of a, so the comparison is made both ways;
    // a test of containment alone would accept one of the two directions.
    EXPECT_TRUE(a.SameChoice(b));
    GroupUnit c;
    c.LoadFromStr(kLength + L"#[7@" + kKilometre + L"]|");
    EXPECT_FALSE(a.SameChoice(c));
    EXPECT_FALSE(c.SameChoice(a));

    c.NAME = L"other";
    c.m_nCombine = 3;
    // The name, the combine count and the chosen units must change hands together, or a group
    // would end up with another series' units under its own name.
    a.Swap(c);
    EXPECT_EQ(a.NAME, L"other");
    EXPECT_EQ(a.m_nCombine, 3);
    EXPECT_EQ(a.m_RandOU.size(), 1u);
    EXPECT_EQ(c.NAME, kLength);
    EXPECT_EQ(c.m_RandOU.size(), 2u);
}

TEST_F(UnitModel, CombinationCodesChooseEveryDistinctSetOnce) {
    for (int units = 1; units <= 5; ++units) {
        for (int combine = 1; combine <= 3; ++combine) {
            std::vector<OneUnit> list;
            for (int i = 0; i < units; ++i)
                list.push_back(Ranged(std::wstring(1, static_cast<wchar_t>(L'a' + i)),
                                      std::to_wstring(1 << (4 * i)), 1, 9));
            GroupUnit g = Group(list, combine);
            if (combine > units) {
                diagnostics_.texts.clear();
                // More units are asked for than exist, so no choice can be made. The chosen list
                // must be left empty, and NextChoice must refuse as well instead of stepping on
                // from a choice that was never made.
                EXPECT_FALSE(g.RandUnits());
                EXPECT_TRUE(g.m_RandOU.empty());
                EXPECT_TRUE(Diagnosed("m_nCombine <= m_Units.size()"));
                EXPECT_FALSE(g.NextChoice());
                continue;
            }
            ASSERT_TRUE(g.RandUnits());
            // A multiset keeps repeats, since one set of units may come up under several codes.
            // The number of different sets and the total number of choices are checked separately
            // below.
            std::multiset<std::wstring> seen;
            do {
                ASSERT_EQ(g.m_RandOU.size(), static_cast<size_t>(combine));
                // The chosen units stand in ascending rate whatever order the code's digits have.
                // The strict comparison also proves that no unit was chosen twice, because all
                // rates in the list differ.
                for (size_t i = 1; i < g.m_RandOU.size(); ++i)
                    EXPECT_TRUE(g.m_RandOU[i - 1].RT < g.m_RandOU[i].RT);
                seen.insert(g.GetUnitsText());
            } while (g.NextChoice());
            // Every choice comes at least once; a set of k digits has k! codes.
            std::set<std::wstring> distinct(seen.begin(), seen.end());
            size_t choose = 1;
            size_t perms = 1;
            for (int i = 0; i < combine; ++i) {
                // The division leaves no remainder, because the product after each step is itself
                // a binomial coefficient. Choosing 3 of 5 runs through 5, 5 × 4 / 2 = 10 and 10 ×
                // 3 / 3 = 10. With 3! = 6 orders for each set, at most 60 choices may come.
                choose = choose * static_cast<size_t>(units - i) / static_cast<size_t>(i + 1);
                perms *= static_cast<size_t>(i + 1);
            }
            EXPECT_EQ(distinct.size(), choose) << units << " " << combine;
            EXPECT_LE(seen.size(), choose * perms);
        }
    }
    GroupUnit four = Group({Ranged(L"a", L"1", 1, 9), Ranged(L"b", L"10", 1, 9),
                            Ranged(L"c", L"100", 1, 9), Ranged(L"d", L"1000", 1, 9)},
                           2);
    ASSERT_TRUE(four.RandUnits());
    // With four units and two digits, the bounds equal the digit pairs 0,1 and 2,3 read in base 4:
    // 0 × 4 + 1 = 1 and 2 × 4 + 3 = 11.
    EXPECT_EQ(RangeText(ZSRange(four.m_CombRg.m_from, four.m_CombRg.m_to)), L"[1,11]");
    // The numbers are indexes into m_Units, so 1 and 2 choose b and c; the text names the larger
    // unit first.
    four.FillData({1, 2});
    EXPECT_EQ(four.GetUnitsText(), L"[c][b]");
}

TEST_F(UnitModel, ContainSplitsATotalOverTheChosenUnits) {
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 999), Ranged(kKilometre, L"1000", 1, 9)}, 2);
    // The units are chosen first, since SetTargetRg narrows the chosen units' ranges and Contain
    // then works within them. 3020 has one split: 2 千米 would leave 1020 米, above 999, and 4 would
    // already exceed the total.
    g.FillData({0, 1});
    ASSERT_TRUE(g.SetTargetRg(ZSRange(0, 1000000)));
    RecordingRow row(&g, false);
    EXPECT_FALSE(g.Contain(row, YLS(3020)));  // the row refuses, so every filling is offered
    ASSERT_EQ(row.keys.size(), 1u);
    EXPECT_EQ(row.keys[0], L"20;" + kMetre + L";3;" + kKilometre + L";");

    RecordingRow taker(&g, true);
    EXPECT_TRUE(g.Contain(taker, YLS(3020)));
    EXPECT_EQ(g.ToString(false), kLength + L"#[3@" + kKilometre + L"]|[20@" + kMetre + L"]|");

    // No other split exists either: 2 千米 would leave 1000 米, just above the upper bound of 999.
    RecordingRow none(&g, true);
    EXPECT_FALSE(g.Contain(none, YLS(3000)));  // the 米 would need 0
    EXPECT_TRUE(none.keys.empty());
    // A total outside the target range is refused at once.
    EXPECT_FALSE(g.Contain(none, YLS(20000)));

    // After rescaling (every rate at least 1) the smallest unit's quotient is an integer value.
    GroupUnit cm = Group({Ranged(kCentimetre, L"0.01", 1, 99), Ranged(kMetre, L"1", 1, 9)}, 2);
    cm.FillData({0, 1});
    // Dividing by the least rate makes 厘米 the base unit, with rates 1 and 100. It comes before the
    // target and the total, which are given in the new base unit: 350 is 3 × 100 + 50.
    cm.DivideRates(cm.GetMinRate());
    ASSERT_TRUE(cm.SetTargetRg(ZSRange(0, 1000000)));
    RecordingRow cmRow(&cm, true);
    EXPECT_TRUE(cm.Contain(cmRow, YLS(350)));
    EXPECT_EQ(cm.GetKey(), L"50;" + kCentimetre + L";3;" + kMetre + L";");
    EXPECT_EQ(cm.m_RandOU[0].m_RandData.WO, YLS::kInteger);
}

// A row that counts the values offered to its range step.
class CountingRow final : public UnitSearch {
public:
    void increace() override {}
    void decreace() override {}
    bool AcceptValue() override {
        ++offered;
        return true;
    }
    bool EmitProblem() override { return true; }
    int offered = 0;
};

TEST_F(UnitModel, ValueWalksOfferOnlyValuesThatCanFit) {
    // A wide range walks only the values whose amount lies in the target, each once.
    const struct {
        const wchar_t* rate;
        int64_t from, to;
        std::set<int> values;
    } walks[] = {{L"1", 500, 510, {500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510}},
                 {L"1000", 2500, 7000, {3, 4, 5, 6, 7}},
                 {L"1000", 2500, 2999, {}}};
    for (const auto& w : walks) {
        OneUnit u = Ranged(kMetre, w.rate, 1, 99999);
        // The target is in base units and is turned into bounds for the value by the rate. At
        // 1000, the target 2500 to 7000 leaves 3 to 7, and 2500 to 2999 holds no multiple of 1000,
        // so the walk has to end without offering anything.
        u.m_TargetRg = ZSRange(w.from, w.to);
        CountingRow row;
        std::set<int> seen;
        for (bool more = u.FirstValue(row); more; more = u.NextValue(row))
            EXPECT_TRUE(seen.insert(u.m_RandData.ZS).second);
        EXPECT_EQ(seen, w.values);
        // Not only must the right values come out, no other value may even reach the row's range
        // step; otherwise a range of 99999 values would cost as many calls.
        EXPECT_EQ(row.offered, static_cast<int>(w.values.size()));
    }
    // Splitting 3020 over 千米 of [1, 99999] and 米 of [1, 999] offers the 千米 only 3.
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 999), Ranged(kKilometre, L"1000", 1, 99999)}, 2);
    g.FillData({0, 1});
    ASSERT_TRUE(g.SetTargetRg(ZSRange(0, 100000000)));
    CountingRow row;
    // The 米 can take 1 to 999 of the total, so the 千米 must supply between 2021 and 3019 base
    // units, and 3000 is the only multiple of 1000 there. The 米 follows as the remainder and does
    // not pass the range step, hence a single offer.
    EXPECT_TRUE(g.Contain(row, YLS(3020)));
    EXPECT_EQ(g.ToString(false), kLength + L"#[3@" + kKilometre + L"]|[20@" + kMetre + L"]|");
    EXPECT_EQ(row.offered, 1);
}

TEST_F(UnitModel, ValueWalksKeepToTheClassesTheRowAllows) {
    // A row that allows only some classes of values: the walk offers exactly the values of the
    // range and the target in those classes, each once, whatever the first value drawn.
    class ClassRow final : public UnitSearch {
    public:
        ClassRow(Step step, ValueClasses classes) : step_(step), classes_(std::move(classes)) {}
        void increace() override {}
        void decreace() override {}
        bool AcceptValue() override { return true; }
        bool EmitProblem() override { return true; }
        Step ValueStep(const OneUnit&, ValueClasses& classes) override {
            // The classes are handed out whatever the step says. In the kNone case they would
            // admit every value, so the empty result there must come from the step alone.
            classes = classes_;
            return step_;
        }

    private:
        Step step_;
        ValueClasses classes_;
    };
    using Step = UnitSearch::Step;
    // The second case guards negative values. Residues lie in [0,10), so -11 belongs to residue 9
    // as 9 - 2 × 10, and -1 as 9 - 10; the remainder operator of C++ would give -1 for both and
    // miss them. In the fourth, residue 6 modulo 7 has no member within 1 to 5.
    const struct {
        Step step;
        int64_t modulus;
        std::vector<int64_t> residues;
        int from, to;              // the unit's range
        int64_t target0, target1;  // its target, in base units (rate 2)
        std::set<int> values;
    } walks[] = {
        {Step::kEvery, 10, {3, 7}, 1, 50, -1000, 1000, {3, 7, 13, 17, 23, 27, 33, 37, 43, 47}},
        {Step::kEvery, 10, {0, 9}, -12, 12, -1000, 1000, {-11, -10, -1, 0, 9, 10}},
        {Step::kEvery, 10, {3, 7}, 1, 50, 26, 66, {13, 17, 23, 27, 33}},  // values 13 to 33
        {Step::kEvery, 7, {6}, 1, 5, -1000, 1000, {}},
        {Step::kEvery, 0, {4}, 1, 50, -1000, 1000, {4}},
        {Step::kNone, 1, {0}, 1, 50, -1000, 1000, {}},
        {Step::kAny, 1, {0}, 1, 4, -1000, 1000, {1, 2, 3, 4}},
    };
    for (const auto& w : walks) {
        // The walk starts at a drawn value, so a single pass could miss a fault in wrapping round.
        // Each draw takes a fresh unit, free of the state an earlier walk left.
        for (int draw = 0; draw < 5; ++draw) {
            OneUnit u = Ranged(kMetre, L"2", w.from, w.to);
            u.m_TargetRg = ZSRange(w.target0, w.target1);
            ValueClasses classes;
            classes.modulus = w.modulus;
            classes.residues = w.residues;
            ClassRow row(w.step, classes);
            std::set<int> seen;
            for (bool more = u.FirstValue(row); more; more = u.NextValue(row))
                EXPECT_TRUE(seen.insert(u.m_RandData.ZS).second) << u.m_RandData.ZS;
            EXPECT_EQ(seen, w.values) << w.from << ".." << w.to << " modulo " << w.modulus;
        }
    }
}

TEST_F(UnitModel, SetTargetRgNarrowsTheGroupAndItsUnits) {
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 999), Ranged(kKilometre, L"1000", 1, 9)}, 2);
    g.FillData({0, 1});
    // The sum of the scaled ranges: 1 × 1 + 1 × 1000 up to 999 × 1 + 9 × 1000.
    EXPECT_EQ(RangeText(g.GetValueRange()), L"[1001,9999]");
    // A target that misses the sum of the ranges changes nothing.
    EXPECT_FALSE(g.SetTargetRg(ZSRange(10000, 20000)));
    EXPECT_EQ(RangeText(g.m_TargetRg), L"[0,0]");
    EXPECT_EQ(RangeText(g.m_RandOU[0].m_TargetRg), L"[0,0]");

    // Each unit may take the group's target less what the other can supply. For 米 that is 1001 -
    // 9000 = -7999 to 2500 - 1000 = 1500, cut to its own [1,999]; for 千米 it is 1001 - 999 = 2 to
    // 2500 - 1 = 2499, cut to [1000,2499].
    ASSERT_TRUE(g.SetTargetRg(ZSRange(0, 2500)));
    EXPECT_EQ(RangeText(g.m_TargetRg), L"[1001,2500]");
    EXPECT_EQ(RangeText(g.m_RandOU[0].m_TargetRg), L"[1,999]");      // 米: [1001-9000, 2500-1000]
    EXPECT_EQ(RangeText(g.m_RandOU[1].m_TargetRg), L"[1000,2499]");  // 千米: [2, 2499] ∩ scaled

    // A unit with a value keeps its target range and reports an empty meet.
    OneUnit u = Ranged(kMetre, L"1", 1, 9);
    u.m_RandData = YLS(5);
    u.m_bHasValue = true;
    u.m_TargetRg = ZSRange(1, 9);
    diagnostics_.texts.clear();
    // The answer is true although [1,9] and [20,30] do not meet, so for a unit that already has
    // its value the return does not show the conflict; only the diagnostic does. Its value range
    // is by then the single value 5.
    EXPECT_TRUE(u.SetTargetRg(ZSRange(20, 30)));
    EXPECT_TRUE(Diagnosed("(m_TargetRg & src).IsValid()"));
    EXPECT_EQ(RangeText(u.GetValueRange()), L"[5,5]");
}

TEST_F(UnitModel, MinRateAndRescaling) {
    GroupUnit g = Group({Ranged(kCentimetre, L"0.01", 1, 9), Ranged(kMetre, L"1", 1, 9),
                         Ranged(kKilometre, L"1000", 1, 9)},
                        3);
    g.FillData({0, 1, 2});
    // The least rate is kept in a local of its own, because DivideRates changes the rates it was
    // found among. The scaled ranges must be computed again as well: 1 to 9 千米 become 100000 to
    // 900000 厘米.
    const YLS least = g.GetMinRate();
    EXPECT_EQ(least.GetText(), L"0.01");
    g.DivideRates(least);
    EXPECT_EQ(g.m_RandOU[0].RT.GetText(), L"1");
    EXPECT_EQ(g.m_RandOU[1].RT.GetText(), L"100");
    EXPECT_EQ(g.m_RandOU[2].RT.GetText(), L"100000");
    EXPECT_EQ(RangeText(g.m_RandOU[2].m_ScaledRg), L"[100000,900000]");

    GroupUnit whole = Group({Ranged(kMetre, L"1", 1, 9), Ranged(kKilometre, L"1000", 1, 9)}, 2);
    whole.FillData({0, 1});
    EXPECT_EQ(whole.GetMinRate().GetText(), L"1");
}

TEST_F(UnitModel, WholeBaseRangesAndSumsAgreeWithTheExactOnesAndTheirThrows) {
    // The whole-number reading of a value in base units, and of a series' sum, must give what
    // the exact fraction arithmetic gives, and refuse (713056) what it refuses: a product or
    // a partial sum beyond the int range.
    auto exact = [](auto&& compute) -> std::wstring {
        // A result and a thrown code both become text, so one comparison covers the value, whether
        // the calculation throws at all, and which code it throws.
        try {
            return RangeText(compute());
        } catch (int code) {
            return L"throws " + std::to_wstring(code);
        }
    };
    // The cases sit on both sides of the int limits. 2147483 × 1000 still fits and 2147484 × 1000
    // does not; 46341 × 46341 = 2147488281 and 1073741824 × 2 = 2147483648 are just too large. The
    // rates 0.1 and 1&1/2 take the calculation away from whole rates: 5 × 0.1 is not whole, 12 ×
    // 1&1/2 = 18 is.
    const struct {
        int value;
        const wchar_t* rate;
    } units[] = {{7, L"1000"},        {-3, L"25"},       {2147483, L"1000"}, {2147484, L"1000"},
                 {-2147484, L"1000"}, {46341, L"46341"}, {5, L"0.1"},        {12, L"1&1/2"},
                 {2147483647, L"1"},  {1073741824, L"2"}};
    for (const auto& c : units) {
        OneUnit u = Unit(kMetre, c.rate);
        u.m_RandData = YLS(c.value);
        u.m_bHasValue = true;
        EXPECT_EQ(exact([&] { return u.GetBaseRange(); }),
                  exact([&] { return ZSRange(u.GetBaseValue()); }))
            << c.value;
    }
    // A value range scaled at a rate: [lowest × rate, highest × rate] exactly.
    const struct {
        int from, to;
        const wchar_t* rate;
    } scaled[] = {{1, 99999, L"1000"}, {1, 99999, L"100000"}, {-21474, 21474, L"100000"},
                  {1, 9, L"-3"},       {1, 99, L"0.5"},       {1, 99, L"1&1/2"}};
    for (const auto& c : scaled) {
        YLS rate;
        ASSERT_TRUE(rate.Parse(c.rate));
        const YLSRange range(ZSRange(c.from, c.to));
        // A product such as 1 × 0.5 may fall between whole numbers, so each end is first made a
        // range of its own: the lower end gives its m_from and the upper its m_to. At rate -3 the
        // ends are -3 and -27, and the expected side does not exchange them.
        EXPECT_EQ(exact([&] { return OneUnit::ScaledRange(range, rate); }), exact([&] {
                      return ZSRange(ZSRange(YLS::Mul(YLS(c.from), rate)).m_from,
                                     ZSRange(YLS::Mul(YLS(c.to), rate)).m_to);
                  }))
            << c.from << ".." << c.to;
    }
    // 647 + 2147483000 is exactly the largest int, and 648 is one too many; -648 - 2147483000 is
    // exactly the smallest, and -649 is one too few. The last pair mixes signs and gives -997.
    const struct {
        int metres, kilometres;
    } sums[] = {{647, 2147483}, {648, 2147483}, {-648, -2147483}, {-649, -2147483}, {3, -1}};
    for (const auto& c : sums) {
        GroupUnit g = Group({Unit(kMetre, L"1"), Unit(kKilometre, L"1000")}, 2);
        g.FillData({0, 1});
        g.m_RandOU[0].m_RandData = YLS(c.metres);
        g.m_RandOU[1].m_RandData = YLS(c.kilometres);
        EXPECT_EQ(exact([&] { return g.GetSumRange(); }),
                  exact([&] { return ZSRange(g.GetSum()); }))
            << c.metres << " + 1000 x " << c.kilometres;
    }
}

TEST_F(UnitModel, AWalkEndsWhenItsSearchHasEnded) {
    // A row that refuses every value and ends its search at the third one (as a run that is
    // over refuses the values still walked): the walk must stop there, not offer the rest of
    // a million values.
    class EndingRow final : public UnitSearch {
    public:
        void increace() override { ++depth; }
        void decreace() override { --depth; }
        bool AcceptValue() override {
            // The third offer is refused and ends the search in the same call, so the walk has to
            // ask Ended after a refusal and not only after a value was accepted.
            ended = ++offered >= 3;
            return false;
        }
        bool EmitProblem() override { return false; }
        bool Ended() const override { return ended; }
        int depth = 0, offered = 0;
        bool ended = false;
    };
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 1000000)});
    g.FillData({0});
    ASSERT_TRUE(g.SetTargetRg(ZSRange(0, 100000000)));
    EndingRow row;
    EXPECT_FALSE(g.FirstData(row));
    EXPECT_EQ(row.offered, 3);
    // Ending early has to tidy up like running out does: the depth is back at 0 and the unit no
    // longer counts as having a value, so a later search starts clean.
    EXPECT_EQ(row.depth, 0);
    EXPECT_FALSE(g.m_RandOU[0].m_bHasValue);
}

// A unit's walk through a range whose filter or flags admit no value of a wide range, or
// whose values the target refuses, steps over them all before the row sees one: seconds in
// which the row's checks poll nothing. It asks the row's stop on every kWalkAsk-th value it
// passes over and ends, as if exhausted, once the stop says over.
TEST_F(UnitModel, AWalkAsksItsRowsStopWhileItStepsOverValues) {
    class AskingRow final : public UnitSearch {
    public:
        explicit AskingRow(int overAt) : overAt_(overAt) {}
        void increace() override { ++depth; }
        void decreace() override { --depth; }
        bool AcceptValue() override { return true; }
        bool EmitProblem() override { return false; }
        ZSRange::WalkStop WalkStop() override {
            // The lambda captures nothing and gets the row back through the untyped pointer, so
            // the row must outlive any walk that holds this stop.
            return {[](void* self) {
                        auto* row = static_cast<AskingRow*>(self);
                        // The comparison is for equality, so the stop says over just once. A walk
                        // that ignored it would ask again and push the count past overAt_, which
                        // the check on asks below would show.
                        return ++row->asks == row->overAt_;
                    },
                    this};
        }
        int depth = 0, asks = 0;

    private:
        int overAt_;
    };
    OneUnit none = Ranged(kMetre, L"1", 0, INT_MAX);
    none.RG.m_ZS.SetFilterText("9_8;");  // place 9 below 2^31 holds 0, 1 or 2, never 3
    OneUnit tenths = Unit(kMetre, L"1");
    tenths.RG = YLSRange(XSRange(1, 0, ZSRange(0, 99999999), ZSRange(1, 9)));
    // The value range was replaced after Unit had built the record, so the scaled range must be
    // computed here before the group uses it.
    tenths.UpdateScaledRange();
    OneUnit improper = Unit(kMetre, L"1");
    FSRange fractions;
    fractions.m_FZ = ZSRange(0, INT_MAX);
    fractions.m_FZ.SetFilterText("9_8;");
    fractions.m_FM = ZSRange(1, 1000000);
    fractions.m_C = 4;  // numerators above the denominator, up to 10^9
    improper.RG = YLSRange(fractions);
    improper.UpdateScaledRange();
    struct Case {
        const char* what;
        OneUnit unit;
        ZSRange target;
        int overAt;
    };
    const Case cases[] = {
        {"whole values the filter admits none of", none, ZSRange(0, INT_MAX), 3},
        // x.1 to x.9 lies between x and x + 1, which [0, 0] never holds.
        {"decimals the target refuses", tenths, ZSRange(0, 0), 2},
        {"fractions whose numerators the filter admits none of", improper, ZSRange(0, INT_MAX), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The walks start at drawn values. Setting the seed anew in each case makes it run the
        // same way whatever ran before it.
        crt_srand(5);
        GroupUnit g = Group({c.unit});
        g.FillData({0});
        // This succeeds although no value will fit: it compares ranges only. The decimals' scaled
        // range meets [0,0] at its lower end, yet even 0.1 lies outside, so it is left to the walk
        // to find that out value by value.
        ASSERT_TRUE(g.SetTargetRg(c.target));
        AskingRow row(c.overAt);
        EXPECT_FALSE(g.FirstData(row));
        EXPECT_EQ(row.asks, c.overAt);
        EXPECT_EQ(row.depth, 0);
        EXPECT_FALSE(g.m_RandOU[0].m_bHasValue);
    }
}

TEST_F(UnitModel, FirstAndNextDataVisitEverySumInTheTarget) {
    GroupUnit g = Group({Ranged(kMetre, L"1", 1, 9), Ranged(L"dm", L"10", 1, 9)}, 2);
    g.FillData({0, 1});
    ASSERT_TRUE(g.SetTargetRg(ZSRange(30, 60)));
    RecordingRow row;
    std::set<std::wstring> seen;
    for (bool more = g.FirstData(row); more; more = g.NextData(row)) {
        const YLS sum = g.GetSum();
        EXPECT_FALSE(sum < YLS(30));
        EXPECT_FALSE(YLS(60) < sum);
        EXPECT_TRUE(seen.insert(g.GetKey()).second) << "repeated filling";
    }
    // Counts the fitting pairs directly as an independent check. With sums a + 10 × b, b = 3, 4
    // and 5 fit with all nine a, while 29 is too small and 61 too large, which makes 27.
    size_t expected = 0;
    for (int a = 1; a <= 9; ++a)
        for (int b = 1; b <= 9; ++b)
            expected += (a + 10 * b >= 30 && a + 10 * b <= 60) ? 1 : 0;
    EXPECT_EQ(seen.size(), expected);
    EXPECT_EQ(row.depth, 0);  // every unit ran out

    // A single unit's exhaustion ends the walk.
    GroupUnit one = Group({Ranged(kMetre, L"1", 1, 3)});
    one.FillData({0});
    ASSERT_TRUE(one.SetTargetRg(ZSRange(0, 100)));
    RecordingRow r1;
    int count = 0;
    for (bool more = one.FirstData(r1); more; more = one.NextData(r1))
        ++count;
    EXPECT_EQ(count, 3);
}

}  // namespace

#include "rulerows/unitrows/SetUnit.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"

namespace {

TEST_F(UnitModel, RowTextsRoundTripAndMalformedTextsStillParse) {
    const std::wstring km = L"#[3@" + kKilometre + L"]|";
    const std::wstring m = L"#[20@" + kMetre + L"]|";
    const std::wstring a = kLength + km;
    const std::wstring b = kLength + m;
    const std::wstring blankM = kLength + L"#[___@" + kMetre + L"]|";
    struct Case {
        std::wstring text;
        int lp, rp;
        std::wstring blank;  // the text with blanks
    };
    // In the blank form only the last quantity of the row loses its value. When the right side has
    // two quantities, the first of them stays readable.
    const std::vector<Case> cases = {
        {a + L"\uFF1D" + b, 0, 0, a + L"\uFF1D" + blankM},
        {a + L"\uFF0B" + b + L"\uFF1D" + a + L"\uFF0D" + b, 16, 17,
         a + L"\uFF0B" + b + L"\uFF1D" + a + L"\uFF0D" + blankM},
        {a + L"\uFF0D" + b + L"\uFF1D" + b, 17, 0, a + L"\uFF0D" + b + L"\uFF1D" + blankM},
    };
    for (const Case& c : cases) {
        UnitConvCoreRow row;
        row.LoadFromStr(c.text);
        EXPECT_EQ(row.LP, c.lp);
        EXPECT_EQ(row.RP, c.rp);
        EXPECT_EQ(row.ToString(false), c.text);
        EXPECT_EQ(row.ToString(true), c.blank);
    }
    UnitConvCoreRow two;
    two.LoadFromStr(cases[1].text);
    // The quantities follow each other in reading order, each as its group's key would give it
    // with a single unit; series names and operators are left out.
    EXPECT_EQ(two.ValueText(), L"3;" + kKilometre + L";20;" + kMetre + L";3;" + kKilometre +
                                   L";20;" + kMetre + L";");
    EXPECT_TRUE(diagnostics_.texts.empty());

    // Without ＝, or with ＝ first: diagnosed, the right side parsed from the rest.
    for (const std::wstring& t : {b, L"\uFF1D" + b}) {
        diagnostics_.texts.clear();
        UnitConvCoreRow row;
        row.LoadFromStr(t);
        // An equals sign at position 0 fails the check just as a missing one does, since neither
        // leaves any text for the left side.
        EXPECT_TRUE(Diagnosed("nEql > 0"));
        EXPECT_EQ(row.m_GU_RL.ToString(false), b);
    }
    // Hostile texts never crash.
    for (const std::wstring& t :
         {std::wstring(), std::wstring(L"\uFF1D\uFF1D\uFF0B\uFF0D"),
          std::wstring(L"\uFF0B#|\uFF1D\uFF0D[@]|"), std::wstring(L"a#[1@\uFF0B]|")}) {
        UnitConvCoreRow row;
        row.LoadFromStr(t);
        row.ToString(true);
        row.ValueText();
    }
}

TEST_F(UnitModel, RowSyncWithTheUnitSetDisablesRowsOfAMissingSeries) {
    GroupUnit configured =
        Group({Ranged(kMetre, L"1", 1, 9999), Ranged(kKilometre, L"1000", 1, 9)});
    configured.m_Units[0].T = 1;
    SetUnit set;
    set.m_Groups = {configured};
    UnitConvCoreRow row;
    // All four groups begin alike and differ from the set in two ways: 米 has rate 2 instead of 1,
    // and there is an extra 厘米. The kRates step must mend the first and the kPrune step the
    // second.
    row.m_GU_LL = row.m_GU_LR = row.m_GU_RL = row.m_GU_RR =
        Group({Ranged(kMetre, L"2", 1, 9999), Ranged(kKilometre, L"1000", 1, 9),
               Ranged(kCentimetre, L"0.01", 1, 9)},
              2);
    EXPECT_TRUE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kRates));
    // 厘米 is still at index 0 at this point, so index 1 is 米. With its rate back at 1 and two units
    // combined, its range is capped at 1000 / 1 - 1 = 999.
    EXPECT_EQ(row.m_GU_RR.m_Units[1].RT.GetText(), L"1");
    EXPECT_EQ(RangeText(row.m_GU_RR.m_Units[1].RG.GetIntRange()), L"[1,999]");
    EXPECT_TRUE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kPrune));
    EXPECT_EQ(Names(row.m_GU_LR.m_Units), kMetre + L" " + kKilometre);
    // The styles go to the chosen units, so this group needs a loaded text before the kStyles step
    // has anything to work on.
    row.m_GU_RL.LoadFromStr(kLength + L"#[2@" + kMetre + L"]|");
    EXPECT_TRUE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kStyles));
    EXPECT_EQ(row.m_GU_RL.m_RandOU[0].T, 1);
    EXPECT_TRUE(row.V);

    set.m_Groups[0].NAME = L"other";
    // A series missing from the set is no failure for kStyles, but it is for kRates. The kStyles
    // call has to come first, because the kRates call leaves row.V false and would spoil the check
    // that it stayed true.
    EXPECT_TRUE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kStyles));
    EXPECT_TRUE(row.V);
    EXPECT_FALSE(row.SyncWithUnitSet(set, UnitConvCoreRow::SyncForm::kRates));
    EXPECT_FALSE(row.V);
}

}  // namespace
