// The group's settings record: its "CORE" node over the map store, the row check, the keys a
// saved group depends on, and the split of a count over the instances.
#include <gtest/gtest.h>

#include <numeric>
#include <set>

#include "foundation/records/RuleText.h"
#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rules/jelmin/core/GRPCore.h"
#include "rules/jelmin/tests/GroupTestSupport.h"
#include "testsupport/FakeStores.h"
#include "testsupport/RecordingTivolk.h"

namespace {

// Unlike the engine test's bus this one has no lock: the tests here call the settings record from
// their own thread.
class NoticeBus : public RecordingTivolk {
public:
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        return 0;
    }
    std::vector<std::wstring> notices;
};

class GRPCoreTest : public ::testing::Test {
protected:
    // Saving and reading rows goes through these two globals, so they are set before a test body
    // builds a row and cleared after it.
    void SetUp() override {
        SetTivolkPtr(&bus_);
        g_pDbMap.store(&store_);
    }
    void TearDown() override {
        g_pDbMap.store(nullptr);
        SetTivolkPtr(nullptr);
    }
    NoticeBus bus_;
    FakeMapStore store_;
};

// Part i is total*(i+1)/n - total*i/n, each quotient truncated. For 5 over 3 the quotients are 1,
// 3 and 5, giving 1, 2, 2. The last quotient is the total itself, so the sum is exact without a
// correction.
TEST(SplitCountTest, PartsFollowTheTruncatedStepsAndAddUpToTheTotal) {
    struct Case {
        int total, n;
        std::vector<int> parts;
    };
    const Case cases[] = {
        {10, 3, {3, 3, 4}}, {5, 3, {1, 2, 2}},
        {2, 3, {0, 1, 1}},  {10, 1, {10}},
        {0, 2, {0, 0}},     {200, 12, {16, 17, 17, 16, 17, 17, 16, 17, 17, 16, 17, 17}},
        {7, 0, {}},         {7, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " over " + std::to_string(c.n));
        const std::vector<int> parts = SplitCount(c.total, c.n);
        EXPECT_EQ(parts, c.parts);
        // Zero or a negative number of instances gives an empty list, which has no sum to compare.
        if (!parts.empty()) {
            EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), 0), c.total);
        }
    }
}

// The unchecked second row is written as well: the check mark is a part of the row and does not
// decide whether it is saved.
TEST_F(GRPCoreTest, WrittenAndReadBackKeepsTheRowsAndConsumesTheRowNodes) {
    GRPCore core;
    core.m_RHData.wanted = 30;
    core.m_Rows = {SavedInstance(1, L"a", true, 5), SavedInstance(2, L"b", false, 9),
                   SavedInstance(3, L"c", true, 11)};
    // The row is changed after it was saved, so reading the 1 back shows that Generate stores the
    // rows as they are at that moment.
    core.m_Rows[2].TT.TX = 1;
    serialize_utf8 node("CORE");
    core.Generate(&node);
    EXPECT_EQ(node.get_value(), "3030");
    // Three ROW nodes and the closing ADVANCE make four. Load requires ADVANCE, so a writer must
    // not leave it out.
    ASSERT_EQ(node.children().size(), 4u);
    EXPECT_EQ(node.children().back()->get_name(), "ADVANCE");

    GRPCore back;
    ASSERT_TRUE(back.Load(&node));
    // Load takes the ROW nodes out of the tree, so loading the same node again would not find
    // these rows; use ReadRowKeys to look without consuming.
    EXPECT_EQ(node.find_child("ROW"), nullptr);  // consumed
    ASSERT_EQ(back.m_Rows.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.m_Rows[i].RULE_ID, core.m_Rows[i].RULE_ID);
        EXPECT_EQ(back.m_Rows[i].RULE_NAME, core.m_Rows[i].RULE_NAME);
        EXPECT_EQ(back.m_Rows[i].V, core.m_Rows[i].V);
        EXPECT_EQ(back.m_Rows[i].wanted.load(), core.m_Rows[i].wanted.load());
        EXPECT_EQ(back.m_Rows[i].TT.TX, core.m_Rows[i].TT.TX);
        EXPECT_EQ(back.m_Rows[i].COREMD6, core.m_Rows[i].COREMD6);
    }
}

// The key follows from the content: two equal rows get equal keys, yet ReadRowKeys returns one
// entry per row and does not merge them.
TEST_F(GRPCoreTest, IdenticalRowsShareOneKeyAndReadRowKeysFetchesNothing) {
    GRPCore core;
    const RHData row = SavedInstance(1, L"same");
    core.m_Rows = {row, row};
    serialize_utf8 node("CORE");
    core.Generate(&node);
    const std::vector<std::string> keys = GRPCore::ReadRowKeys(&node);
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0], keys[1]);
    // Saving an equal head again gives the same key, so the tests can use SaveRHToMap to learn the
    // key of a row already stored.
    EXPECT_EQ(keys[0], SaveRHToMap(row));
    EXPECT_NE(node.find_child("ROW"), nullptr);  // left in place
}

TEST_F(GRPCoreTest, RefusedNodesChangeNothingAndUnreadableRowsAreDropped) {
    GRPCore group;
    group.m_Rows = {SavedInstance(1, L"a")};
    // The key is a valid one, so each refused node below fails for the reason its case names and
    // not for an unreadable row.
    const std::string rk = SaveRHToMap(group.m_Rows[0]);
    struct Case {
        const char* what;
        const char* name;
        const char* type;
        int rows;
        bool advance;
    };
    // The limit is 12 rows: a thirteenth refuses the whole node instead of being cut off.
    const Case refused[] = {
        {"another core type", "CORE", "3031", 1, true},
        {"another node", "CORX", "3030", 1, true},
        {"no ADVANCE", "CORE", "3030", 1, false},
        {"13 rows", "CORE", "3030", 13, true},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        serialize_utf8 node(c.name);
        node.set_attr(c.name, c.type);
        for (int i = 0; i < c.rows; ++i)
            node.add_child("ROW")->set_attr("RK", rk);
        if (c.advance)
            node.add_child("ADVANCE");
        // Each case starts from a copy holding one row. Finding that row still there after the
        // refusal shows that Load does not clear the record before it has checked the node.
        GRPCore core = group;
        EXPECT_FALSE(core.Load(&node));
        EXPECT_EQ(core.m_Rows.size(), 1u);
        // ReadRowKeys applies the same conditions as Load, so a refused node yields no keys
        // either.
        EXPECT_TRUE(GRPCore::ReadRowKeys(&node).empty());
    }
    // A row whose head is missing from the store is dropped; the others load.
    serialize_utf8 node("CORE");
    GRPCore two;
    two.m_Rows = {SavedInstance(1, L"x"), SavedInstance(2, L"y")};
    two.Generate(&node);
    // A key that the store doesn't hold costs its own row alone: Load still returns true and y
    // moves up to the first place.
    node.children()[0]->set_attr("RK", "missing");
    GRPCore back;
    ASSERT_TRUE(back.Load(&node));
    ASSERT_EQ(back.m_Rows.size(), 1u);
    EXPECT_EQ(back.m_Rows[0].RULE_NAME, L"y");
}

// Counts 1 and 200 pass, 0 and 201 don't. An empty group passes even with count 0, since the count
// matters once there are rows. One checked row is enough, and a refusal tells the user exactly
// once.
TEST_F(GRPCoreTest, RowCheckNeedsACheckedRowAndACountOneGenerationMayAskFor) {
    struct Case {
        const char* what;
        std::vector<bool> checks;
        int count;
        bool ok;
        bool notice;
    };
    const Case cases[] = {
        {"no rows", {}, 0, true, false},     {"none checked", {false, false}, 10, false, true},
        {"count 0", {true}, 0, false, true}, {"count 201", {false, true}, 201, false, true},
        {"count 1", {true}, 1, true, false}, {"count 200", {true, false}, 200, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bus_.notices.clear();
        GRPCore core;
        core.m_RHData.wanted = c.count;
        for (bool checked : c.checks)
            core.m_Rows.push_back(SavedInstance(1, L"r", checked));
        EXPECT_EQ(core.ValidateRows(), c.ok);
        EXPECT_EQ(bus_.notices.size(), c.notice ? 1u : 0u);
    }
}

// A row depends on two stored texts, its head and the core the head names, so two different rows
// give four keys.
TEST_F(GRPCoreTest, TouchRowKeysCountsEachRowsCoreAndHeadKeys) {
    GRPCore core;
    core.m_Rows = {SavedInstance(1, L"a"), SavedInstance(2, L"b")};
    const std::string headA = SaveRHToMap(core.m_Rows[0]);
    const std::string headB = SaveRHToMap(core.m_Rows[1]);
    // The counts are reset after the heads are saved, so that what survives the purge does so
    // through TouchRowKeys and not through the saving.
    store_.ResetCounts();
    std::set<std::string> keys;
    core.TouchRowKeys(keys);
    EXPECT_EQ(keys, (std::set<std::string>{core.m_Rows[0].COREMD6, core.m_Rows[1].COREMD6, headA,
                                           headB}));
    store_.Purge();  // what nothing touched goes
    for (const std::string& key : keys)
        EXPECT_TRUE(store_.Has(key)) << key;
}

}  // namespace
