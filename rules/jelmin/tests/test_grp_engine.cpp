// The group engine over stand-in sub-engines: the split of the count, the shortfall of a dry
// instance made up by the others, the merged and shuffled output, the notice, the stop and
// the one poller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "foundation/bindings/ShellStores.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/engine/RunEnd.h"
#include "rules/jelmin/engine/GRPEngine.h"
#include "rules/jelmin/tests/GroupTestSupport.h"
#include "testsupport/FakeStores.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RuleEngineBus.h"

namespace {

// The sends take the lock, but the tests read these fields without it, so they must read after the
// engine's work has been waited for, as Run does.
class GroupBus : public RecordingTivolk {
public:
    // Texts and numbers are copied out of the block, so the tests don't need it to outlive the
    // call. Cells are appended, so a test that runs two groups over one bus has to clear them in
    // between.
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        if (id == MSG_SUBJECTS_READY) {
            CellDataOneSet* set = BusWParam<MSG_SUBJECTS_READY>(wparam);
            title = set->GetTitleData_OS()->GetDaan(0);
            for (int i = 0; i < set->GetDataSize_OS(); ++i) {
                CellBaseData* cell = set->GetCell_OS(i);
                cells.emplace_back(cell->GetTimu(0), cell->GetDaan(0));
                indexes.push_back(cell->GetIdx());
            }
            ++blocks;
        }
        return 0;
    }
    std::vector<std::wstring> notices;
    std::vector<std::pair<std::wstring, std::wstring>> cells;
    std::vector<int> indexes;
    std::wstring title;
    int blocks = 0;

private:
    std::mutex mutex_;
};

using GroupPtr = OwnedEngine<GRPEngine>;

class GroupEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        g_pDbMap.store(&store_);
    }
    // JoinAll comes first, so that work still running on the bus ends while the store and the bus
    // pointer are still set.
    void TearDown() override {
        bus_.JoinAll();
        g_pDbMap.store(nullptr);
        SetTivolkPtr(nullptr);
    }

    // A group of the rows wanting `count`, made into an engine over the source (by default
    // the fake one).
    GroupPtr MakeGroup(const std::vector<RHData>& rows, int count,
                       iSubEngineSource* source = nullptr) {
        // The settings go through the rule text and back: a GRPCore writes "RH" (with the count)
        // and "CORE" (with the rows), and Init reads both.
        GRPCore core;
        core.m_RHData.wanted = count;
        core.m_Rows = rows;
        serialize_utf8 rule("RULE");
        core.m_RHData.Generate(rule.add_child("RH"));
        core.Generate(rule.add_child("CORE"));
        GroupPtr engine(new GRPEngine(source ? *source : source_, &bus_));
        // Both pauses are cut to one millisecond, whatever time the engine asks for, so the
        // waiting loops don't slow the tests down.
        engine->SetMasterPause(
            [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        engine->GetRunData().SetPollPause(
            [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        // A refused text comes back as a null pointer, which the tests of refusals expect; the
        // others must assert the result before using it.
        if (!engine->Init(&rule))
            return nullptr;
        return engine;
    }
    // Output reads what the run produced, so it has to come after the wait. Without a target the
    // block goes to the bus; with one the cells land there.
    static void Run(GRPEngine& engine, CellDataOneSet* target = nullptr) {
        engine.Start();
        engine.m_Task.Wait();
        engine.Output(L"G", "", target);
    }

    // source_ takes the address of bus_, so bus_ has to be declared before it; being destroyed in
    // reverse order, source_ also goes first.
    GroupBus bus_;
    FakeMapStore store_;
    FakeSource source_{&bus_};
};

// Of the six rows three make an engine: the second is unchecked, though its rule could make one,
// and rules 9 and 1000 are not in the capacity table.
TEST_F(GroupEngineTest, TheCountIsSplitOverTheCheckedRowsWhoseRulesMakeAnEngine) {
    source_.capacity = {{1, 50}, {2, 50}, {3, 50}};
    const std::vector<RHData> rows = {
        SavedInstance(1, L"a"), SavedInstance(2, L"b", false),   SavedInstance(9, L"unknown"),
        SavedInstance(2, L"c"), SavedInstance(1000, L"a group"), SavedInstance(3, L"d")};
    GroupPtr engine = MakeGroup(rows, 10);
    ASSERT_TRUE(engine);
    ASSERT_EQ(source_.made.size(), 3u);
    std::vector<int> shares;
    for (FakeSubEngine* sub : source_.made)
        shares.push_back(sub->GetWanted());
    // The shares are the steps between the truncated multiples of 10/3, which are 3, 6 and 10: so
    // 3, 3 and 4. Rows that make no engine take no share.
    EXPECT_EQ(shares, (std::vector<int>{3, 3, 4}));
    // The group gives its sub-engines back as it goes, so their shares had to be read from
    // source_.made before this.
    engine.reset();
    EXPECT_EQ(source_.destroyed, (std::vector<long>{1, 2, 3}));  // each to its rule
}

// In the plug-in the sub-engines come from the factory map that the shell hands the group's
// factory: each is made by its rule's factory and given back to it, also after the map has
// gone (then ended as its factory would).
TEST_F(GroupEngineTest, TheFactoryMapMakesTheSubEnginesAndTakesThemBack) {
    // The two counters tell who ended an engine: one that is ended without its factory leaves
    // destroyed as it was.
    struct Factory final : iEngineFactory {
        Factory(int id, iTivolkProxy* pools) : id(id), pools(pools) {}
        int GetRuleId() const override { return id; }
        iEngine* CreateEngine(serialize_utf8*, std::string*) override {
            ++made;
            return new FakeSubEngine(L"f" + std::to_wstring(id), 50, false, pools);
        }
        void DestroyEngine(iEngine* engine) override {
            ++destroyed;
            iEngine::Destroy(engine);
        }
        int id, made = 0, destroyed = 0;
        iTivolkProxy* pools;
    } integer(1, &bus_), remainder(2, &bus_);
    const EngineFactoryMap factories = {{RULE_INTEGER, &integer}, {RULE_REMAINDER, &remainder}};
    const std::vector<RHData> rows = {SavedInstance(1, L"a"), SavedInstance(2, L"b"),
                                      SavedInstance(1, L"c"), SavedInstance(9, L"unknown")};

    // The map is installed for the whole module, through a temporary factory, and points to locals
    // of this test. It therefore has to be taken out again before the test returns, which the
    // second call with nulls does.
    GRPEngineFactory().InitShellHelpers(nullptr, &factories);
    GroupPtr engine = MakeGroup(rows, 9, &FactoryMapSource::Instance());
    ASSERT_TRUE(engine);
    // Rule 1 has two rows and so gets two engines, rule 2 gets one, and rule 9 is not in the map.
    // The 9 problems split into 3 for each of the three.
    EXPECT_EQ(engine->GetRunData().SubEngines().size(), 3u);
    EXPECT_EQ(integer.made, 2);
    EXPECT_EQ(remainder.made, 1);
    Run(*engine);
    EXPECT_EQ(bus_.cells.size(), 9u);
    engine.reset();
    EXPECT_EQ(integer.destroyed, 2);
    EXPECT_EQ(remainder.destroyed, 1);

    // This second group is made while the map is there and destroyed after it has gone. The
    // counter staying at 2 shows that the factory was not called for it.
    engine = MakeGroup(rows, 9, &FactoryMapSource::Instance());
    ASSERT_TRUE(engine);
    GRPEngineFactory().InitShellHelpers(nullptr, nullptr);  // the rule family goes
    engine.reset();
    EXPECT_EQ(integer.destroyed, 2);
    EXPECT_EQ(g_pEngineFactories.load(), nullptr);
    EXPECT_EQ(g_pDbMap.load(), &store_) << "a null store leaves the module's own";
}

// Ten split into 5 and 5. Rule 1 has just 2 problems, so 3 are short, and the wanted count of the
// other rises 5, 6, 7, 8 until 2 + 8 makes 10.
TEST_F(GroupEngineTest, ADryInstancesShortfallGoesToTheOtherOneProblemAtATime) {
    source_.capacity = {{1, 2}, {2, 50}};
    GroupPtr engine = MakeGroup({SavedInstance(1, L"dry"), SavedInstance(2, L"full")}, 10);
    ASSERT_TRUE(engine);
    Run(*engine);
    EXPECT_EQ(source_.made[1]->WantedHistory(), (std::vector<int>{5, 6, 7, 8}));
    EXPECT_EQ(bus_.cells.size(), 10u);
    EXPECT_TRUE(bus_.notices.empty());
}

// The group's total is told as the most it allows only when no instance ran out of time.
TEST_F(GroupEngineTest, AShortfallNobodyCanMakeUpIsReportedOnceWithTheGroupsTotal) {
    // idle holds the ids of the rules whose instance runs out of time. Both cases produce 2 + 3 =
    // 5 of the 10 wanted and differ in the notice alone.
    struct Case {
        std::set<long> idle;
        std::wstring notice;
    };
    for (const Case& c : {Case{{}, ShortfallNotice(5)}, Case{{2}, LimitedTimeNotice(5)}}) {
        // The bus is shared by both cases, so what the first one left must go before the second is
        // counted.
        bus_.cells.clear();
        bus_.notices.clear();
        source_.capacity = {{1, 2}, {2, 3}};
        source_.idle = c.idle;
        GroupPtr engine = MakeGroup({SavedInstance(1, L"a"), SavedInstance(2, L"b")}, 10);
        ASSERT_TRUE(engine);
        Run(*engine);
        EXPECT_EQ(bus_.cells.size(), 5u);
        // Comparing with a list of one also proves that the sub-engines' own shortfalls are not
        // told beside the group's.
        EXPECT_EQ(bus_.notices, std::vector<std::wstring>{c.notice});
    }
}

// A group with no usable row is not refused: Init succeeds, the run ends by itself, and one block
// without cells is still handed over, so the receiver gets its answer.
TEST_F(GroupEngineTest, NoSubEngineGivesAnEmptyBlockAndTheNoticeOfNone) {
    GroupPtr engine = MakeGroup({SavedInstance(7, L"nobody")}, 4);
    ASSERT_TRUE(engine);
    Run(*engine);
    EXPECT_EQ(bus_.blocks, 1);
    EXPECT_TRUE(bus_.cells.empty());
    EXPECT_EQ(bus_.notices, std::vector<std::wstring>{ShortfallNotice(0)});
}

// Thirty over three rows is 10 each, so the block must hold a0 to a9, b0 to b9 and c0 to c9, in
// some other order.
TEST_F(GroupEngineTest, TheMergedBlockIsShuffledKeepsEveryProblemAndIsNumberedFromOne) {
    source_.capacity = {{1, 50}, {2, 50}, {3, 50}};
    GroupPtr engine =
        MakeGroup({SavedInstance(1, L"a"), SavedInstance(2, L"b"), SavedInstance(3, L"c")}, 30);
    ASSERT_TRUE(engine);
    Run(*engine);
    std::vector<std::wstring> expected, got;
    for (const wchar_t* tag : {L"a", L"b", L"c"})
        for (int i = 0; i < 10; ++i)
            expected.push_back(tag + std::to_wstring(i));
    bool moved = false;
    // This comparison needs expected in row order, so it must come before the sort below. One cell
    // out of place is enough to show the shuffle.
    for (size_t i = 0; i < bus_.cells.size(); ++i) {
        const auto& [question, answer] = bus_.cells[i];
        EXPECT_EQ(answer, question + L"=");  // each answer still belongs to its question
        got.push_back(question);
        moved = moved || question != expected[i];
    }
    EXPECT_TRUE(moved);
    // Sorting both lists takes the order out of the comparison, so a lost or doubled problem shows
    // up as a difference.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected);
    // The numbers run 1 to 30 in the order of the shuffled cells, so they must be given after the
    // shuffle, not while merging.
    std::vector<int> numbers(30);
    std::iota(numbers.begin(), numbers.end(), 1);
    EXPECT_EQ(bus_.indexes, numbers);
    EXPECT_EQ(bus_.title, L"G [\u7B54\u6848]");
}

// The rule can make 3 of the 5 wanted. The three cells go into the caller's block, no block
// message is sent, and the shortfall is still told.
TEST_F(GroupEngineTest, WithACallersBlockTheCellsAreAppendedThereAndNothingIsHandedOver) {
    source_.capacity = {{1, 3}};
    GroupPtr engine = MakeGroup({SavedInstance(1, L"a")}, 5);
    ASSERT_TRUE(engine);
    CellDataOneSet block;
    Run(*engine, &block);
    EXPECT_EQ(block.GetDataSize_OS(), 3);
    EXPECT_EQ(bus_.blocks, 0);
    EXPECT_EQ(bus_.notices, std::vector<std::wstring>{ShortfallNotice(3)});  // the group reports
}

// The first engine is built by hand because MakeGroup writes both nodes, and this text must lack
// "CORE".
TEST_F(GroupEngineTest, RefusedRuleTextsMakeNoEngine) {
    GroupPtr engine(new GRPEngine(source_, &bus_));
    serialize_utf8 noCore("RULE");
    GRPCore().m_RHData.Generate(noCore.add_child("RH"));
    EXPECT_FALSE(engine->Init(&noCore));
    EXPECT_FALSE(engine->Init(nullptr));
    // Rule 1 could make an engine here, so the empty list of made engines shows that counts 0 and
    // 201 are refused before the source is asked.
    source_.capacity = {{1, 5}};
    EXPECT_FALSE(MakeGroup({SavedInstance(1, L"a")}, 0));
    EXPECT_FALSE(MakeGroup({SavedInstance(1, L"a")}, 201));
    EXPECT_TRUE(source_.made.empty());
}

// The stop comes before Start and has to outlast it. Without it, rule 1's shortfall of 3 would
// raise the other's wanted count from 5 to 8.
TEST_F(GroupEngineTest, AStopEndsTheRunWithoutANotice) {
    source_.capacity = {{1, 2}, {2, 50}};
    GroupPtr engine = MakeGroup({SavedInstance(1, L"a"), SavedInstance(2, L"b")}, 10);
    ASSERT_TRUE(engine);
    engine->Stop();
    Run(*engine);
    EXPECT_TRUE(bus_.notices.empty());
    EXPECT_EQ(source_.made[1]->WantedHistory(), std::vector<int>{5});  // nothing handed on
}

// The first caller is held inside its poll pause while a second one tries to enter the loop.
TEST_F(GroupEngineTest, OnlyOneWorkerRunsThePollLoop) {
    source_.capacity = {{1, 5}};
    GroupPtr engine = MakeGroup({SavedInstance(1, L"a")}, 5);
    ASSERT_TRUE(engine);
    std::atomic<int> pauses{0};
    std::atomic<bool> release{false};
    // The pause counts its entries and then blocks until released. It captures locals by
    // reference, so the poller has to be joined before they go out of scope.
    engine->GetRunData().SetPollPause([&] {
        ++pauses;
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    std::thread poller([&] { engine->GetRunData().RunSubEngines(); });
    // Waiting for the first pause makes sure that the poller thread, and not this one, holds the
    // token when the second call comes.
    while (pauses.load() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    engine->GetRunData().RunSubEngines();  // returns at once: the token is taken
    EXPECT_EQ(pauses.load(), 1);
    release = true;
    poller.join();
    // RunSubEngines was called directly, without the group's own task, so the sub-engine's task is
    // waited for before the group is destroyed.
    source_.made[0]->m_Task.Wait();
}

}  // namespace
