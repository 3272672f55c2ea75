/*
 * Checks the rule core as a node tree: its defaults, a round trip through text, and the nodes its
 * Load turns away. The tests share a fixture that installs a fake bus with a recorder on it, so
 * that a reported refusal can be observed. TwoRows supplies the filled core that is written out in
 * one test and has to survive refused loads in the other.
 */
#include <gtest/gtest.h>

#include <string>

#include "foundation/bindings/Msg.h"
#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "rules/brennic/core/UnitConvCore.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

class UnitConvCoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
    }
    // The global pointer refers to a member of the fixture, so it is cleared before that member is
    // destroyed.
    void TearDown() override { SetTivolkPtr(nullptr); }
    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
};

// The rows differ from each other and one switch is on, so swapped rows or a lost switch would
// show.
UnitConvCore TwoRows() {
    UnitConvCore core;
    UnitConvCoreRow a;
    a.m_GU_LL.NAME = L"a";
    a.LP = UnitConvCoreRow::kPlus;
    UnitConvCoreRow b;
    b.m_GU_LL.NAME = L"b";
    b.V = false;
    core.m_vecRows = {a, b};
    core.m_YouHua.Set(YouHuaSt::kPX, 1);
    return core;
}

TEST_F(UnitConvCoreTest, DefaultsAndRoundTrip) {
    UnitConvCore fresh;
    EXPECT_EQ(fresh.m_CoreType, 2000);
    EXPECT_EQ(fresh.m_YouHua.m_mask, 0x15200u);
    EXPECT_EQ(fresh.m_YouHua.GetText(), L"\u65E0\u4F18\u5316");
    EXPECT_TRUE(fresh.m_vecRows.empty());

    serialize_utf8 node("CORE");
    TwoRows().Generate(&node);
    EXPECT_EQ(node.get_value(), "2000");
    serialize_utf8 back;
    ASSERT_TRUE(back.load(node.generate(true)));
    UnitConvCore loaded;
    ASSERT_TRUE(loaded.Load(&back));
    ASSERT_EQ(loaded.m_vecRows.size(), 2u);
    EXPECT_EQ(loaded.m_vecRows[0].m_GU_LL.NAME, L"a");
    EXPECT_EQ(loaded.m_vecRows[0].LP, UnitConvCoreRow::kPlus);
    EXPECT_FALSE(loaded.m_vecRows[1].V);
    EXPECT_TRUE(loaded.m_YouHua.IsOn(YouHuaSt::kPX));
}

TEST_F(UnitConvCoreTest, RefusedNodesChangeNothing) {
    UnitConvCore kept = TwoRows();
    auto refuses = [&](serialize_utf8& node) {
        EXPECT_FALSE(kept.Load(&node));
        EXPECT_EQ(kept.m_vecRows.size(), 2u);
    };
    serialize_utf8 wrongType("CORE");
    UnitConvCore().Generate(&wrongType);
    wrongType.set_attr("CORE", "1042");
    // Emptied first, so that the text expected after the refusal can only come from this load.
    diagnostics_.texts.clear();
    refuses(wrongType);
    EXPECT_FALSE(diagnostics_.texts.empty());

    serialize_utf8 noAdvance("CORE");
    UnitConvCore().Generate(&noAdvance);
    noAdvance.remove_children("ADVANCE");
    refuses(noAdvance);

    serialize_utf8 tooMany("CORE");
    UnitConvCore many;
    // One row over the limit, the smallest count that has to be refused.
    many.m_vecRows.resize(UnitConvCore::kMaxRows + 1);
    many.Generate(&tooMany);
    refuses(tooMany);
    EXPECT_FALSE(kept.Load(nullptr));

    // "ADVANCE" without "YOUHUA" loads, the switches cleared.
    serialize_utf8 noSwitches("CORE");
    // Both this node's source and kept have kPX on, so finding it off afterwards shows that Load
    // reset it instead of leaving the old value.
    TwoRows().Generate(&noSwitches);
    noSwitches.find_child("ADVANCE")->remove_children("YOUHUA");
    EXPECT_TRUE(kept.Load(&noSwitches));
    EXPECT_FALSE(kept.m_YouHua.IsOn(YouHuaSt::kPX));
}

}  // namespace
