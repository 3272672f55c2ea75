/*
 * Checks how a store's problems and a run's counters become a ProblemSet, and how an engine's
 * start-up keeps a refusal reason or loads a rule node. The store tests pass in a fake that logs
 * its calls, so that both their order and their effect on the result can be compared. The start-up
 * tests share a fixture that installs a fake bus before each test, with a recorder subscribed to
 * its diagnostic texts.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/EngineInit.h"
#include "rulecommon/engine/RuleNode.h"
#include "rulecommon/engine/StoreProblemSet.h"
#include "testsupport/DiagnosticRecorder.h"
#include "testsupport/FakeTivolk.h"

namespace {

// A problem store that records what was asked of it.
struct FakeStore {
    std::vector<std::pair<std::wstring, std::wstring>> problems;
    // The default exceeds the lists used here, so Prune drops nothing unless a test lowers it.
    std::size_t keep = 100;  // what Prune leaves
    std::vector<std::string> calls;

    void Prune() {
        calls.push_back("Prune");
        // Without this test, resize would pad a shorter list with empty problems.
        if (problems.size() > keep)
            problems.resize(keep);
    }
    void MakeFillIn() {
        calls.push_back("MakeFillIn");
        for (auto& problem : problems)
            problem.second = L"(" + problem.second + L")";
    }
    std::size_t GetSize() const { return problems.size(); }
    const std::pair<std::wstring, std::wstring>& GetProblem(std::size_t i) const {
        return problems[i];
    }
};

int Length(const std::wstring& question) {
    return static_cast<int>(question.size());
}

TEST(StoreProblemSet, PrunesWeighsAndFillsInOnlyForTheFillType) {
    struct Case {
        int tx;
        bool fillIn;
        bool filled;
    };
    for (const Case c :
         {Case{2, true, true}, Case{2, false, false}, Case{0, true, false}, Case{1, true, false}}) {
        SCOPED_TRACE(testing::Message() << "TX " << c.tx << " fillIn " << c.fillIn);
        FakeStore store;
        store.problems = {{L"1+2=", L"3"}, {L"10-4=", L"6"}, {L"2*3=", L"6"}};
        // Cuts the third of the three problems; the two left still meet the wanted 2, so no notice
        // is due.
        store.keep = 2;
        RHData head;
        head.TT.TX = c.tx;
        head.wanted.store(2);
        head.produced.store(3);
        const ProblemSet set =
            MakeStoreProblemSet(store, head, RunEnd::kProduced, L"T", c.fillIn, Length);
        // Comparing whole vectors also fixes the order: pruning comes first, then the fill-in
        // form.
        EXPECT_EQ(store.calls, c.filled ? (std::vector<std::string>{"Prune", "MakeFillIn"})
                                        : std::vector<std::string>{"Prune"});
        EXPECT_EQ(set.templateName, L"T");
        ASSERT_EQ(set.problems.size(), 2u);
        EXPECT_EQ(set.problems[1].question, L"10-4=");
        EXPECT_EQ(set.problems[1].answer, c.filled ? L"(6)" : L"6");
        // Length of "10-4=" is 5, while the first question would give 4, so a weight taken from
        // the wrong problem shows.
        EXPECT_EQ(set.problems[1].weight, 5);
        EXPECT_TRUE(set.notice.empty());  // as many as wanted
    }
}

TEST(StoreProblemSet, TellsTheShortfallOfARunThatWasNotStoppedAsItsEndAllows) {
    struct Case {
        bool stopped;
        RunEnd end;
        std::wstring notice;
    };
    // The notices carry 1, the number produced, not the 4 missing from the wanted 5. The last two
    // cases differ in the stop flag alone, which silences the notice.
    for (const Case& c :
         {Case{false, RunEnd::kExhausted, ShortfallNotice(1)},
          Case{false, RunEnd::kIdle, LimitedTimeNotice(1)}, Case{true, RunEnd::kIdle, L""}}) {
        FakeStore store;
        store.problems = {{L"1+2=", L"3"}};
        RHData head;
        head.wanted.store(5);
        head.produced.store(1);
        head.stopped.store(c.stopped ? 1 : 0);
        const ProblemSet set = MakeStoreProblemSet(store, head, c.end, L"T", true, Length);
        EXPECT_EQ(set.notice, c.notice);
    }
}

// A record whose load succeeds or fails as told.
struct Record {
    RHData m_RHData;
    bool loads = true;
    bool Load(serialize_utf8*) { return loads; }
};

class EngineInitParts : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        bus_.Subscribe(MSG_DIAGNOSTIC_TEXT, &diagnostics_);
    }
    // bus_ dies with the fixture, so the installed pointer must be cleared first or it would
    // dangle.
    void TearDown() override { SetTivolkPtr(nullptr); }

    FakeTivolk bus_;
    DiagnosticRecorder diagnostics_;
};

TEST_F(EngineInitParts, RefusalKeepsTheReasonAndTellsItOnce) {
    InitRefusal init("XEngineCore");
    EXPECT_FALSE(init.Start(false));
    EXPECT_EQ(init.Why(), "the engine is running");
    EXPECT_TRUE(diagnostics_.texts.empty());  // a running engine is no fault of the text

    EXPECT_TRUE(init.Start(true));
    EXPECT_EQ(init.Why(), "");
    EXPECT_FALSE(init.Refuse("too many rows", 7));
    EXPECT_EQ(init.Why(), "too many rows");
    // One entry in all: neither the refused start above nor the successful one added a text. The 7
    // passed to Refuse ends the bracketed source.
    EXPECT_EQ(diagnostics_.texts,
              std::vector<std::string>{"[XEngineCore::XEngineCore::Init:7]-[too many rows]"});
    EXPECT_TRUE(init.Start(true));  // the next Init starts clean
    EXPECT_EQ(init.Why(), "");
}

TEST_F(EngineInitParts, TheRunCheckSeesOnlyARecordThatLoaded) {
    serialize_utf8 rule("RULE");
    RHData head;
    head.RULE_ID = 1;
    head.Generate(rule.add_child("RH"));
    rule.add_child("CORE");
    int checked = 0;
    // Always objects, so a call shows both in the count and in the returned text.
    auto check = [&](const Record&) {
        ++checked;
        return std::string("cannot run");
    };
    Record record;
    record.loads = false;
    EXPECT_EQ(LoadRunnableNode(&rule, record, check), "the settings do not load");
    EXPECT_EQ(checked, 0);
    // The record still refuses to load here, so this answer shows that a null node is reported
    // ahead of a failed load.
    EXPECT_EQ(LoadRunnableNode(nullptr, record, check), "no rule node");
    EXPECT_EQ(checked, 0);
    record.loads = true;
    EXPECT_EQ(LoadRunnableNode(&rule, record, check), "cannot run");
    EXPECT_EQ(checked, 1);
    // An empty text from the check means the node can run, and it comes back unchanged.
    EXPECT_EQ(LoadRunnableNode(&rule, record, [](const Record&) { return std::string(); }), "");
}

}  // namespace
