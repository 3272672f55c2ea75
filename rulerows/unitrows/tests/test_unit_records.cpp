/*
 * Exercises the records of a unit conversion, from a single unit through a series and a set of
 * series to a whole row, mostly by writing a record to a node and loading it back. Results are
 * compared as names in order, as single fields, or as saved text that must not change between
 * saves. The refusal tests share one shape: a record with known content is given a bad node, Load
 * must return false, and the old content must still be there.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "rulerows/unitrows/GroupUnit.h"
#include "rulerows/unitrows/OneUnit.h"
#include "rulerows/unitrows/SetUnit.h"
#include "rulerows/unitrows/UnitConvCoreRow.h"
#include "rulerows/unitrows/tests/UnitTestSupport.h"
#include "testsupport/KeptInputs.h"

namespace {

const std::wstring kMetre = L"\u7C73";             // 米
const std::wstring kCentimetre = L"\u5398\u7C73";  // 厘米
const std::wstring kKilometre = L"\u5343\u7C73";   // 千米
const std::wstring kDecimetre = L"\u5206\u7C73";   // 分米

// The units go in as metre, kilometre, centimetre, but AddUnit places them by rate, so m_Units
// ends as centimetre (0.01), metre (1), kilometre (1000). EXPECT is used since an ASSERT macro
// returns without a value and does not compile in a function that has a result.
GroupUnit Lengths() {
    GroupUnit g;
    g.NAME = L"\u957F\u5EA6";  // 长度
    for (const OneUnit& u :
         {Unit(kMetre, L"1"), Unit(kKilometre, L"1000"), Unit(kCentimetre, L"0.01")})
        EXPECT_TRUE(g.AddUnit(u));
    return g;
}

// Saves and loads back through the text form.
template <class Record>
Record RoundTrip(const Record& r, const char* name) {
    serialize_utf8 out(name);
    r.Generate(&out);
    serialize_utf8 in;
    EXPECT_TRUE(in.load(out.generate(true)));
    // A default-made record receives the load, so a field lost on the way shows up as its default
    // instead of the saved value.
    Record back;
    EXPECT_TRUE(back.Load(&in));
    return back;
}

TEST(OneUnitTest, SavesRateTwiceAndLoadsBack) {
    OneUnit u = Unit(kCentimetre, L"0&1/100", 5, 50);
    // The value range differs from the default range 5 to 50, so a mix-up of RG and DR would show.
    // V, F and T below likewise get values other than those Unit gives.
    u.RG = YLSRange(ZSRange(2, 20));
    u.V = false;
    u.F = true;
    u.T = 1;
    serialize_utf8 node("OU");
    u.Generate(&node);
    // The rate is written both as the attribute RT and as a child node of the same name.
    EXPECT_EQ(node.get_attr_w("RT"), u.RT.GetText());
    ASSERT_NE(node.find_child("RT"), nullptr);

    const OneUnit back = RoundTrip(u, "OU");
    EXPECT_EQ(back.NAME, kCentimetre);
    EXPECT_TRUE(back.RT == u.RT);
    EXPECT_EQ(back.RG.m_ZS.m_from, 2);
    EXPECT_EQ(back.RG.m_ZS.m_to, 20);
    EXPECT_EQ(back.DR.m_ZS.m_to, 50);
    EXPECT_FALSE(back.V);
    EXPECT_TRUE(back.F);
    EXPECT_EQ(back.T, 1);
    EXPECT_TRUE(back.SameAs(u));
    // [2, 20] × 1/100: the integer spans of 0.02 and 0.2.
    EXPECT_EQ(back.m_ScaledRg.m_from, 0);
    // The lower end goes down (0.02 to 0) and the upper end up (0.2 to 1), so the whole numbers
    // enclose the true span.
    EXPECT_EQ(back.m_ScaledRg.m_to, 1);
}

// A unit can lack a value range in two ways: its node has no RG child, as in the loop, or it was
// saved with the empty range, as in the round trip at the end. Both must load as 3 to 30, taken
// from DR.
TEST(OneUnitTest, AnEmptyOrMissingValueRangeTakesTheDefaultRange) {
    const OneUnit empty = Unit(kMetre, L"1", 3, 30);  // RG is the empty range [0, 0]
    serialize_utf8 saved("OU");
    empty.Generate(&saved);
    saved.remove_children("RG");
    for (serialize_utf8* node : {&saved}) {
        OneUnit u;
        ASSERT_TRUE(u.Load(node));
        EXPECT_EQ(u.RG.Kind(), YLS::kInteger);
        EXPECT_EQ(u.RG.m_ZS.m_from, 3);
        EXPECT_EQ(u.RG.m_ZS.m_to, 30);
    }
    EXPECT_EQ(RoundTrip(empty, "OU").RG.m_ZS.m_to, 30);
}

TEST(OneUnitTest, RefusedNodesChangeNothing) {
    const OneUnit good = Unit(kMetre, L"1");
    serialize_utf8 text("OU"), inverted("OU"), overflow("OU");
    Unit(L"x", L"abc").Generate(&text);  // a rate that is no number
    OneUnit bad = Unit(L"x", L"1");
    bad.Generate(&inverted);
    // Turns RG into 50 to 10, a lower bound above the upper one, in a node that is otherwise good.
    inverted.find_child("RG")->find_child("ZS")->set_attr_int("F", 50);
    inverted.find_child("RG")->find_child("ZS")->set_attr_int("T", 10);
    // RG is empty here, so the load would take 1 to 100000 from DR. At the rate 100000 the upper
    // end scales to 100000 × 100000 = 10^10, more than a 32-bit integer holds.
    OneUnit huge = Unit(L"x", L"100000", 1, 100000);  // 10^10 base units
    huge.Generate(&overflow);
    for (serialize_utf8* node :
         {static_cast<serialize_utf8*>(nullptr), &text, &inverted, &overflow}) {
        // A new copy for each node, so that the outcome of one refused load cannot affect the
        // check of the next.
        OneUnit u = good;
        EXPECT_FALSE(u.Load(node));
        EXPECT_EQ(u.NAME, kMetre);
        EXPECT_TRUE(u.RT == good.RT);
    }
}

// Copying takes the definition of a unit but not the state of having a value. The copy constructor
// and the assignment are separate paths, and both must leave m_bHasValue false.
TEST(OneUnitTest, CopyKeepsEveryStoredFieldButNoValue) {
    OneUnit u = Unit(kMetre, L"2.5");
    u.T = 1;
    u.F = true;
    u.V = false;
    u.m_bHasValue = true;
    OneUnit copy(u), assigned;
    assigned = u;
    for (const OneUnit* c : {&copy, &assigned}) {
        EXPECT_TRUE(c->SameAs(u));
        EXPECT_TRUE(c->F);
        EXPECT_FALSE(c->V);
        EXPECT_FALSE(c->m_bHasValue);
    }
}

TEST(GroupUnitTest, StoredUnitsComeBackInAscendingRateOrder) {
    serialize_utf8 node("GU");
    node.set_attr_int("CB", 7);
    StoreUnits(node, {Unit(kKilometre, L"1000"), Unit(kMetre, L"1"), Unit(kDecimetre, L"0&1/10"),
                      Unit(kCentimetre, L"0.01")});
    node.add_child("XX");  // skipped
    GroupUnit g;
    ASSERT_TRUE(g.Load(&node));
    EXPECT_EQ(Names(g.m_Units),
              kCentimetre + L" " + kDecimetre + L" " + kMetre + L" " + kKilometre);
    // A CB out of range is corrected rather than refused: with these four units 7 loads as 3, and
    // -4 below loads as 1.
    EXPECT_EQ(g.m_nCombine, 3);
    node.set_attr_int("CB", -4);
    ASSERT_TRUE(g.Load(&node));
    EXPECT_EQ(g.m_nCombine, 1);
}

// Units of an equal rate keep their stored order, so that loading and saving a series gives
// the text it was loaded from, again and again.
TEST(GroupUnitTest, EqualRatesKeepTheirStoredOrderThroughLoadsAndSaves) {
    const OneUnit millilitre = Unit(L"\u6BEB\u5347", L"0.001");           // 毫升
    const OneUnit cubicCm = Unit(L"\u7ACB\u65B9\u5398\u7C73", L"0.001");  // 立方厘米
    const OneUnit cubicDm = Unit(L"\u7ACB\u65B9\u5206\u7C73", L"1");      // 立方分米
    const OneUnit litre = Unit(L"\u5347", L"1");                          // 升
    struct Case {
        std::vector<OneUnit> stored;
        std::vector<OneUnit> loaded;
    };
    // The third case mixes both rates: the two units of 0.001 move to the front, yet 立方厘米 stays
    // before 毫升 and 立方分米 before 升, as they were stored.
    const Case cases[] = {
        {{millilitre, cubicDm, litre}, {millilitre, cubicDm, litre}},
        {{millilitre, litre, cubicDm}, {millilitre, litre, cubicDm}},
        {{cubicDm, cubicCm, litre, millilitre}, {cubicCm, millilitre, cubicDm, litre}},
    };
    auto save = [](const GroupUnit& g) {
        serialize_utf8 node("GU");
        g.Generate(&node);
        return node.generate();
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Names(c.stored));
        serialize_utf8 stored("GU");
        StoreUnits(stored, c.stored);
        GroupUnit g;
        ASSERT_TRUE(g.Load(&stored));
        EXPECT_EQ(Names(g.m_Units), Names(c.loaded));
        const std::string text = save(g);
        // Each round loads the series from its own last save into the same g, so an order that
        // flips on loading shows at once, and one that drifts shows in a later round.
        for (int round = 0; round < 3; ++round) {
            serialize_utf8 in;
            ASSERT_TRUE(in.load(save(g)));
            ASSERT_TRUE(g.Load(&in));
            EXPECT_EQ(save(g), text);
        }
    }
}

// A later unit of a name already stored: refused when it is the same unit, else it takes the
// earlier one's place, unless its rate differs: then it moves to its rate's place.
TEST(GroupUnitTest, ASameNamedUnitIsRefusedReplacedOrMoved) {
    // This unit and the later "same unit" agree in name, rate, default range and style but differ
    // in RG, V and F. Those three therefore must not count when two units are compared.
    OneUnit first = Unit(kMetre, L"1", 1, 99);
    first.RG = YLSRange(ZSRange(5, 6));
    first.V = false;
    first.F = true;
    OneUnit otherRange = Unit(kMetre, L"1", 1, 50);
    OneUnit otherStyle = Unit(kMetre, L"1");
    otherStyle.T = 1;
    const OneUnit otherRate = Unit(kMetre, L"2000");
    struct Case {
        const char* what;
        OneUnit later;
        int rgTo;  // first's RG kept (6) or the later one's (its DR's upper bound)
        std::wstring order;
    };
    const std::wstring inPlace = kCentimetre + L" " + kMetre + L" " + kKilometre;
    const Case cases[] = {
        {"same unit", Unit(kMetre, L"1", 1, 99), 6, inPlace},
        {"other default range", otherRange, 50, inPlace},
        {"other style", otherStyle, 99, inPlace},
        {"other rate", otherRate, 99, kCentimetre + L" " + kKilometre + L" " + kMetre},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        serialize_utf8 node("GU");
        // The later unit comes last, when all three places are taken. With the rate 2000 it can't
        // stay in the middle and has to go behind kilometre (1000).
        StoreUnits(node, {Unit(kCentimetre, L"0.01"), first, Unit(kKilometre, L"1000"), c.later});
        GroupUnit g;
        ASSERT_TRUE(g.Load(&node));
        EXPECT_EQ(Names(g.m_Units), c.order);
        OneUnit m;
        ASSERT_TRUE(g.GetUnitByName(kMetre, m));
        EXPECT_EQ(m.RG.m_ZS.m_to, c.rgTo);
        // Just the first unit has an RG ending at 6, V false and F true, so the one number tells
        // which unit survived, and V and F must agree with it.
        const bool kept = c.rgTo == 6;
        EXPECT_EQ(m.V, !kept);
        EXPECT_EQ(m.F, kept);
    }
}

TEST(GroupUnitTest, AddDeleteAndFind) {
    GroupUnit g = Lengths();
    EXPECT_FALSE(g.AddUnit(Unit(kMetre, L"1")));
    EXPECT_TRUE(g.AddUnit(Unit(kDecimetre, L"0.1")));
    EXPECT_EQ(Names(g.m_Units),
              kCentimetre + L" " + kDecimetre + L" " + kMetre + L" " + kKilometre);
    // A unit goes before the units of an equal rate.
    EXPECT_TRUE(g.AddUnit(Unit(L"\u516C\u91CC", L"1000")));  // 公里
    // AddUnit differs here from Load, which keeps units of equal rate in their stored order.
    EXPECT_EQ(g.m_Units.back().NAME, kKilometre);
    EXPECT_EQ(g.m_Units[g.m_Units.size() - 2].NAME, L"\u516C\u91CC");

    OneUnit m;
    EXPECT_FALSE(g.GetUnitByName(L"\u5C3A", m));
    ASSERT_TRUE(g.GetUnitByName(kMetre, m));
    // Index 2 is metre, after centimetre and decimetre. The copy in m was taken while F was false,
    // so the refusal comes from the flag of the stored unit, not from that of the argument.
    g.m_Units[2].F = true;
    EXPECT_FALSE(g.DelUnit(m));  // fixed
    g.m_Units[2].F = false;
    // The name and rate match, but the default range ends at 98 instead of 99, and that is enough
    // for DelUnit to refuse.
    EXPECT_FALSE(g.DelUnit(Unit(kMetre, L"1", 1, 98)));  // not the same unit
    EXPECT_TRUE(g.DelUnit(m));
    EXPECT_FALSE(g.GetUnitByName(kMetre, m));
}

TEST(GroupUnitTest, DefaultsCopiesAndLimits) {
    GroupUnit fresh;
    EXPECT_EQ(fresh.V, 1);
    EXPECT_EQ(fresh.m_nCombine, 1);
    GroupUnit g = Lengths();
    g.V = 0;
    g.m_nCombine = 2;
    // Filled so that the empty lists in both copies below show that copying drops it.
    g.m_RandOU.push_back(Unit(kMetre, L"1"));
    GroupUnit copy(g), assigned;
    assigned = g;
    for (const GroupUnit* c : {&copy, &assigned}) {
        EXPECT_EQ(c->V, 0);
        EXPECT_EQ(c->m_nCombine, 2);
        EXPECT_EQ(Names(c->m_Units), Names(g.m_Units));
        EXPECT_TRUE(c->m_RandOU.empty());
    }
    const GroupUnit back = RoundTrip(g, "GU");
    EXPECT_EQ(back.V, 0);
    EXPECT_EQ(back.NAME, g.NAME);
    EXPECT_EQ(Names(back.m_Units), Names(g.m_Units));

    GroupUnit full;
    // The names u0, u1, ... and the rates 1, 2, ... are all different, so no unit replaces another
    // and the series reaches exactly kMaxUnits.
    for (size_t i = 0; i < GroupUnit::kMaxUnits; ++i)
        ASSERT_TRUE(full.AddUnit(Unit(L"u" + std::to_wstring(i), std::to_wstring(i + 1))));
    EXPECT_FALSE(full.AddUnit(Unit(L"one more", L"1")));
    EXPECT_TRUE(full.AddUnit(Unit(L"u0", L"500")));  // a replacement still fits
    serialize_utf8 node("GU");
    full.Generate(&node);
    // The node now holds one unit more than kMaxUnits. Load refuses the whole series instead of
    // keeping the units that fit, so the loaded series still has its lengths.
    StoreUnits(node, {Unit(L"extra", L"1")});
    GroupUnit loaded = Lengths();
    EXPECT_FALSE(loaded.Load(&node));
    EXPECT_EQ(Names(loaded.m_Units), Names(Lengths().m_Units));
}

TEST(SetUnitTest, SeriesWithoutUnitsAreNotStored) {
    SetUnit set;
    set.m_Groups.push_back(Lengths());
    GroupUnit empty;
    empty.NAME = L"\u91CD\u91CF";  // 重量
    set.m_Groups.push_back(empty);
    // This series had units and lost them one by one. It must be left out of the saved text just
    // like the one that never had any.
    GroupUnit emptied = Lengths();
    emptied.NAME = L"\u9762\u79EF";  // 面积
    while (!emptied.m_Units.empty())
        ASSERT_TRUE(emptied.DelUnit(emptied.m_Units.front()));
    set.m_Groups.push_back(emptied);
    // The two differ only in NAME: a named series without units does not count as new, a
    // default-made one does.
    EXPECT_FALSE(set.IsNewGroup(empty));
    EXPECT_TRUE(set.IsNewGroup(GroupUnit()));

    const SetUnit back = RoundTrip(set, "SU");
    ASSERT_EQ(back.m_Groups.size(), 1u);
    EXPECT_EQ(back.m_Groups[0].NAME, Lengths().NAME);
    EXPECT_EQ(Names(back.m_Groups[0].m_Units), Names(Lengths().m_Units));
}

TEST(SetUnitTest, ARefusedSeriesOrTooManySeriesChangeNothing) {
    SetUnit set;
    set.m_Groups.push_back(Lengths());
    serialize_utf8 badUnit("SU");
    // The first series is good and only the second has a unit whose rate is no number. A Load that
    // filled m_Groups while reading would already have changed the set by then.
    Lengths().Generate(badUnit.add_child("GU"));
    Unit(L"x", L"text").Generate(badUnit.add_child("GU")->add_child("OU"));
    serialize_utf8 tooMany("SU");
    // The <= makes kMaxGroups + 1 children, one above the limit.
    for (size_t i = 0; i <= SetUnit::kMaxGroups; ++i)
        tooMany.add_child("GU");
    for (serialize_utf8* node : {&badUnit, &tooMany}) {
        EXPECT_FALSE(set.Load(node));
        ASSERT_EQ(set.m_Groups.size(), 1u);
        EXPECT_EQ(Names(set.m_Groups[0].m_Units), Names(Lengths().m_Units));
    }
}

TEST(UnitConvCoreRowTest, DefaultsRoundTripAndSwap) {
    UnitConvCoreRow fresh;
    EXPECT_EQ(fresh.LP, 0);
    EXPECT_EQ(fresh.RP, 0);
    EXPECT_TRUE(fresh.V);
    EXPECT_EQ(fresh.m_GU_LL.V, 1);

    UnitConvCoreRow row;
    // Each series gets a mark of its own, so the swap below can be followed: LL is plain, LR has
    // the combine count 2, RL is named R, and RR stays empty.
    row.m_GU_LL = Lengths();
    row.LP = UnitConvCoreRow::kPlus;
    row.m_GU_LR = Lengths();
    row.m_GU_LR.m_nCombine = 2;
    row.m_GU_RL = Lengths();
    row.m_GU_RL.NAME = L"R";
    row.RP = UnitConvCoreRow::kMinus;
    row.V = false;
    const UnitConvCoreRow back = RoundTrip(row, "ROW");
    EXPECT_EQ(back.LP, 16);
    EXPECT_EQ(back.RP, 17);
    EXPECT_FALSE(back.V);
    EXPECT_EQ(back.m_GU_LR.m_nCombine, 2);
    EXPECT_EQ(back.m_GU_RL.NAME, L"R");
    EXPECT_EQ(Names(back.m_GU_LL.m_Units), Names(Lengths().m_Units));
    EXPECT_TRUE(back.m_GU_RR.m_Units.empty());

    UnitConvCoreRow swapped = row;
    swapped.SwapSides();
    EXPECT_EQ(swapped.LP, 17);
    EXPECT_EQ(swapped.RP, 16);
    // SwapSides exchanges LL with RL, LR with RR and LP with RP. So R arrives in LL, the empty
    // series in LR and the combine count 2 in RR, while V belongs to the whole row and stays.
    EXPECT_EQ(swapped.m_GU_LL.NAME, L"R");
    EXPECT_TRUE(swapped.m_GU_LR.m_Units.empty());
    EXPECT_EQ(swapped.m_GU_RR.m_nCombine, 2);
    EXPECT_FALSE(swapped.V);
    // A second swap must undo the first. Comparing the saved texts checks all stored fields at
    // once.
    swapped.SwapSides();
    serialize_utf8 a("ROW"), b("ROW");
    row.Generate(&a);
    swapped.Generate(&b);
    EXPECT_EQ(a.generate(), b.generate());
}

TEST(UnitConvCoreRowTest, LoadKeepsMissingSeriesAndRefusesBadOnes) {
    UnitConvCoreRow row;
    // The node below has no RR child, so this series must survive the load, unlike V, which falls
    // to false when its attribute is missing.
    row.m_GU_RR = Lengths();
    serialize_utf8 node("ROW");
    Lengths().Generate(node.add_child("LL"));
    node.set_attr_int("LP", 5);  // no operator of ours
    node.set_attr_int("RP", 16);
    ASSERT_TRUE(row.Load(&node));
    // An unknown operator is read as 0 and does not make the load fail.
    EXPECT_EQ(row.LP, 0);
    EXPECT_EQ(row.RP, 16);
    EXPECT_FALSE(row.V);  // missing V reads 0
    EXPECT_EQ(Names(row.m_GU_RR.m_Units), Names(Lengths().m_Units));

    Unit(L"x", L"text").Generate(node.add_child("RL")->add_child("OU"));
    // RP is valid in itself, but the bad unit in RL refuses the whole node, so RP must stay 16
    // instead of becoming 17.
    node.set_attr_int("RP", 17);
    EXPECT_FALSE(row.Load(&node));
    EXPECT_EQ(row.RP, 16);
    EXPECT_FALSE(row.Load(nullptr));
}

}  // namespace

// The unit configuration kept under fuzz/regressions/unit_config/, as the unit set writes it: a
// volume series of 毫升 (0.001), 立方分米 (1) and 升 (1), read as the unit conversion rule reads
// "UnitConvCFG". Its units of equal rate once swapped on every load, so each save differed.
TEST(SetUnitTest, TheKeptConfigurationReadsBackTheSameAgainAndAgain) {
    GroupUnit volumes;
    volumes.NAME = L"\u5BB9\u79EF";  // 容积
    for (const OneUnit& u : {Unit(L"\u6BEB\u5347", L"0.001", 1, 999),
                             Unit(L"\u7ACB\u65B9\u5206\u7C73", L"1"), Unit(L"\u5347", L"1")})
        ASSERT_TRUE(volumes.AddUnit(u));
    // AddUnit puts 升 before 立方分米, its equal in rate, so the series is now 毫升, 升, 立方分米. The loads
    // below must keep this order.
    SetUnit made;
    made.m_Groups = {volumes};
    auto save = [](const SetUnit& units) {
        serialize_utf8 root("SU");
        units.Generate(&root);
        return root.generate();
    };
    const char* kept = "equal-rates.txt";
    ExpectKeptInput("unit_config", kept, save(made));
    EXPECT_EQ(KeptInputs("unit_config").size(), 1u);

    std::string text = KeptInputs("unit_config")[kept];
    for (int round = 0; round < 3; ++round) {
        serialize_utf8 root;
        ASSERT_TRUE(root.load(text));
        ASSERT_EQ(root.get_name(), "SU");
        SetUnit units;
        ASSERT_TRUE(units.Load(&root));
        ASSERT_EQ(units.m_Groups.size(), 1u);
        EXPECT_EQ(Names(units.m_Groups[0].m_Units), Names(volumes.m_Units));
        EXPECT_EQ(save(units), text);
        // The next round starts from this save, so the loads build on one another instead of
        // repeating the first.
        text = save(units);
    }
}
