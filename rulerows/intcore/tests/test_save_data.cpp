/*
 * Exercises SaveData, the pool of generated problems, from single calls through pruning to several
 * threads at once. The fixture ties a store to an RHData head and routes bus messages to a stub
 * that answers the question Prune asks about repeats. The store works through the head pointer it
 * was given, so a test changes wanted, limit or the levels between rounds and later calls follow.
 * A round sets the count back, clears the store, adds problems, prunes or hides numbers, then
 * reads what is left. The thread tests read results only after joining their workers.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/records/RHData.h"
#include "interfaces/BusPayload.h"
#include "numkinds/IntWeight.h"
#include "platform/runtime/crt_rand.h"
#include "rulerows/intcore/SaveData.h"
#include "testsupport/StubTivolk.h"

namespace {

// Answers the "Dup" question (or not) and keeps the diagnostics.
class DupBus : public StubTivolk {
public:
    enum Answer { kNobody, kOff, kOn };
    // Leaves the caller's bool untouched for kNobody, so the asker's own default decides. Each
    // path is recorded before answering, which lets a test prove that a question was asked, or
    // that none was.
    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_LOCAL_READ_BOOL) {
            paths.emplace_back(BusWParam<MSG_LOCAL_READ_BOOL>(wparam));
            if (answer != kNobody)
                *BusLParam<MSG_LOCAL_READ_BOOL>(lparam) = answer == kOn;
        } else if (id == MSG_DIAGNOSTIC_TEXT) {
            diagnostics.emplace_back(BusWParam<MSG_DIAGNOSTIC_TEXT>(wparam));
        }
        return 0;
    }
    Answer answer = kNobody;
    std::vector<std::string> paths;
    std::vector<std::string> diagnostics;
};

class Store : public ::testing::Test {
protected:
    void SetUp() override {
        SetTivolkPtr(&bus_);
        head_.wanted = 10;
        head_.limit = 20;
        // A fixed seed makes random choices repeat from run to run.
        crt_srand(3);
    }
    // The bus is a member of the fixture, so the global pointer must be reset before the fixture
    // is destroyed.
    void TearDown() override { SetTivolkPtr(nullptr); }

    // Problem i: "i＋1＝(i+1)" with its key.
    void Add(int i) {
        const std::wstring q = std::to_wstring(i) + L"\uFF0B1\uFF1D";
        // The key lists pieces that each end in a semicolon: i = 4 gives "4＋;＋1;＝5;".
        store_.AddProblem(
            std::to_wstring(i) + L"\uFF0B;\uFF0B1;\uFF1D" + std::to_wstring(i + 1) + L";", q,
            q + std::to_wstring(i + 1));
    }
    // Repeated questions collapse in the set, so its size can be below GetSize().
    std::set<std::wstring> Questions() {
        std::set<std::wstring> questions;
        for (size_t i = 0; i < store_.GetSize(); ++i)
            questions.insert(store_.GetProblem(i).first);
        return questions;
    }

    DupBus bus_;
    RHData head_;
    // Declared after head_, so it is destroyed first and its pointer stays valid for its whole
    // life.
    SaveData store_{&head_};
};

}  // namespace

TEST_F(Store, ProblemsAreStoredUpToTheLimit) {
    for (int i = 0; i < 25; ++i)
        Add(i);
    EXPECT_EQ(store_.GetSize(), 20u);
    EXPECT_EQ(head_.produced.load(), 20);
    // Keys are accepted although the pool is full at 20: the limit applies to problems. Both calls
    // return true only the first time a key is offered, until Clear forgets it.
    EXPECT_TRUE(store_.InsertKey(L"a"));
    EXPECT_FALSE(store_.InsertKey(L"a"));
    EXPECT_TRUE(store_.TryAddKey(L"s"));
    EXPECT_FALSE(store_.TryAddKey(L"s"));
    EXPECT_TRUE(store_.IsTried(L"s"));
    store_.Clear();
    EXPECT_FALSE(store_.IsTried(L"s"));
    EXPECT_TRUE(store_.InsertKey(L"a"));
    EXPECT_EQ(store_.GetSize(), 0u);
}

TEST_F(Store, PruneDropsTheMostCommonPiecesFirstThenByWeight) {
    // 18 problems share the piece "＋1" and have their own first piece; two also repeat a
    // third piece, so phase one (20 > 18, 19 > 18) drops exactly those two.
    for (int i = 0; i < 18; ++i)
        Add(i);
    // This is the very key of Add(5), and AddProblem still takes it: refusing repeated keys is
    // left to InsertKey. The texts x and y tell these two apart from problem 5.
    store_.AddProblem(L"5\uFF0B;\uFF0B1;\uFF1D6;", L"x", L"x6");
    store_.AddProblem(L"5\uFF0B;\uFF0B1;\uFF1D6;", L"y", L"y6");
    ASSERT_EQ(store_.GetSize(), 20u);
    store_.Prune();
    // With the two repeats gone 18 remain, so eight more have to go to reach the wanted 10.
    EXPECT_EQ(store_.GetSize(), 10u);
    EXPECT_EQ(Questions().count(L"x") + Questions().count(L"y"), 0u);
    EXPECT_TRUE(bus_.paths.empty());  // enough problems: no question about repeats

    // 15 of 10: phase one is skipped (15 <= 18), five go by weight.
    head_.produced = 0;
    store_.Clear();
    for (int i = 0; i < 15; ++i)
        Add(i);
    store_.Prune();
    EXPECT_EQ(store_.GetSize(), 10u);
    for (size_t i = 0; i < store_.GetSize(); ++i) {
        const std::wstring& q = store_.GetProblem(i).first;
        // Key and question must still belong together after problems were dropped, so both are
        // compared up to the first ＋: "12" for problem 12.
        EXPECT_EQ(store_.GetKey(i).substr(0, q.find(L'\uFF0B')), q.substr(0, q.find(L'\uFF0B')));
    }
}

TEST_F(Store, PruneByWeightCopesWithAnyLevels) {
    // Weights grow with the number; 3 levels, level 2.
    head_.TT.DL.m_level.m_FengMu = 3;
    head_.TT.DL.m_level.m_FengZi = 2;
    head_.wanted = 3;
    head_.limit = 6;
    for (int i : {1, 10, 100, 1000, 10000}) {
        const std::wstring q = std::to_wstring(i * 7);
        store_.AddProblem(L"=" + q + L";\uFF1D" + q + L";", q, q);
    }
    store_.Prune();
    ASSERT_EQ(store_.GetSize(), 3u);
    // Levels from the rule text that make no band do not break the drop.
    for (auto [levels, level] :
         std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {-2, 9}, {3, 99}}) {
        // A zero or negative number of levels, or level 99 of 3, must still cut six problems to
        // the wanted three.
        head_.TT.DL.m_level.m_FengMu = levels;
        head_.TT.DL.m_level.m_FengZi = level;
        head_.produced = 0;
        store_.Clear();
        for (int i = 0; i < 6; ++i)
            Add(i);
        store_.Prune();
        EXPECT_EQ(store_.GetSize(), 3u);
    }
}

TEST_F(Store, TooFewAreFilledUpWithRepeatsOnlyWhenTheShellAllowsThem) {
    const struct {
        DupBus::Answer answer;
        bool stopped;
        size_t size;
    } cases[] = {
        {DupBus::kOn, false, 10},
        {DupBus::kNobody, false, 10},  // nobody answers: repeats allowed
        {DupBus::kOff, false, 4},
        {DupBus::kOn, true, 4},  // a stopped run never fills up
    };
    for (const auto& c : cases) {
        bus_.answer = c.answer;
        bus_.paths.clear();
        head_.produced = 0;
        head_.stopped = c.stopped ? 1 : 0;
        store_.Clear();
        for (int i = 0; i < 4; ++i)
            Add(i);
        store_.Prune();
        EXPECT_EQ(store_.GetSize(), c.size);
        // The head's count has to follow the pool in both directions: up to 10 after filling, or
        // still 4 without it.
        EXPECT_EQ(head_.produced.load(), static_cast<int>(c.size));
        // Filling up copies stored problems, so even a pool of 10 holds only the four distinct
        // questions.
        EXPECT_EQ(Questions().size(), 4u);
        EXPECT_EQ(bus_.paths, c.stopped ? std::vector<std::string>{}
                                        : std::vector<std::string>{"RuleSettingData\\Gen\\Dup"});
    }
}

TEST(StoreWeights, PiecesWeighTheirNumberBySign) {
    const struct {
        const wchar_t* piece;
        int weight;
    } cases[] = {
        {L"3\uFF0B", IntWeight(3) + 2},
        {L"\uFF0D40", IntWeight(40) + 2},
        {L"\u00D712", static_cast<int>(IntWeight(12) * 1.6)},
        {L"35\u00F7", static_cast<int>(IntWeight(35) * 1.6)},
        {L"\uFF1D3500", IntWeight(3500)},
        {L"17", IntWeight(17)},
        {L"-3", 0},
        {L"abc", 1},
        {L"", 1},
    };
    // ＋ and － add 2 to the number's weight, × and ÷ scale it by 1.6 and cut the fraction, and ＝ or
    // no sign leaves it alone. An ASCII minus is not the sign －: "-3" weighs 0, while a piece
    // without a number weighs 1.
    for (const auto& c : cases)
        EXPECT_EQ(SaveData::ParseWeight(c.piece), c.weight) << c.piece;

    TiType fill;
    fill.TXE = 1;
    EXPECT_EQ(SaveData::TianShuBoxWeight(fill, L"\u25A13\uFF0B\u25A1\uFF1D7"), 6);
    // A default TiType gives 0 even though the text has a box.
    EXPECT_EQ(SaveData::TianShuBoxWeight(TiType(), L"\u25A13"), 0);
}

TEST_F(Store, ColumnForm2HidesOneNumberBeforeTheRelation) {
    head_.TT.TX = 2;
    head_.TT.ES.clear();
    const std::wstring answer = L"12\uFF0B35\uFF1D47";
    std::set<std::wstring> seen;
    // The hidden number is chosen at random, so many rounds are needed for both 12 and 35 to turn
    // up; 47 stands after the relation and must stay.
    for (int round = 0; round < 40; ++round) {
        head_.produced = 0;
        store_.Clear();
        store_.AddProblem(L"k", L"q", answer);
        store_.MakeFillIn();
        seen.insert(store_.GetProblem(0).first);
        EXPECT_EQ(store_.GetProblem(0).second, answer);
    }
    EXPECT_EQ(seen, (std::set<std::wstring>{L"\u03A7\uFF0B35\uFF1D47", L"12\uFF0B\u03A7\uFF1D47"}));

    // A non-empty ES replaces the default mark Χ.
    head_.TT.ES = L"?";
    head_.produced = 0;
    store_.Clear();
    store_.AddProblem(L"k", L"q", L"7\uFF1D7");  // simplified at the root: one number to hide
    store_.MakeFillIn();
    EXPECT_EQ(store_.GetProblem(0).first, L"?\uFF1D7");
}

TEST(StoreThreads, ConcurrentWorkersNeverStoreBeyondTheLimit) {
    RHData head;
    head.wanted = 50;
    head.limit = 100;
    SaveData store(&head);
    std::vector<std::thread> workers;
    std::atomic<int> stored{0};
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i) {
                // The ranges 0–99, 1000–1099 and so on never overlap, so only the limit can refuse
                // any of the 400 texts.
                const std::wstring text = std::to_wstring(t * 1000 + i);
                store.TryAddKey(text);
                store.IsTried(text);
                if (store.InsertKey(text) && store.AddProblem(text, text, text))
                    ++stored;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(stored, 100);
    EXPECT_EQ(store.GetSize(), 100u);
    EXPECT_EQ(head.produced.load(), 100);
}

// Eight workers offer the same texts, each in its own order, to a store whose limit is below
// what they offer: exactly the limit is stored, every text once, each with its own key and
// answer, and nothing that was refused reaches the pool.
TEST(StoreThreads, WorkersOfferingTheSameTextsStoreEachOnceUpToTheLimit) {
    RHData head;
    head.wanted = 60;
    head.limit = 120;
    SaveData store(&head);
    constexpr int kTexts = 300;
    std::atomic<int> stored{0};
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        workers.emplace_back([&, w] {
            for (int i = 0; i < kTexts; ++i) {
                // 7 and 300 share no factor, so each worker meets every text exactly once. The
                // offset shifts the start: worker 0 begins 0, 7, 14 and worker 1 begins 53, 60,
                // 67.
                const std::wstring text = std::to_wstring((i * 7 + w * 53) % kTexts);
                // Another worker may add the text between the two calls, so the result of
                // TryAddKey decides who goes on; IsTried alone would not be enough.
                if (store.IsTried(text) || !store.TryAddKey(text))
                    continue;
                if (store.InsertKey(text) && store.AddProblem(text + L";", text + L"?", text))
                    ++stored;
            }
        });
    }
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(stored, 120);
    EXPECT_EQ(head.produced.load(), 120);
    ASSERT_EQ(store.GetSize(), 120u);
    std::set<std::wstring> texts;
    for (size_t i = 0; i < store.GetSize(); ++i) {
        // Question, answer and key derive from one text, such as "17?", "17" and "17;", so parts
        // mixed up between workers would show.
        const auto& [question, answer] = store.GetProblem(i);
        EXPECT_TRUE(texts.insert(answer).second) << "stored twice: " << answer;
        EXPECT_EQ(question, answer + L"?");
        EXPECT_EQ(store.GetKey(i), answer + L";");
    }
}

// Threads that store one after another: the pool holds the problems in the order they were
// stored, not grouped by the thread that stored them.
TEST(StoreThreads, ProblemsOfSeveralThreadsSettleInTheOrderTheyWereStored) {
    RHData head;
    head.wanted = 10;
    head.limit = 20;
    SaveData store(&head);
    // Joining before returning puts the calls in a fixed order, although each batch is stored by a
    // new thread.
    const auto storeOnThread = [&](const std::vector<std::wstring>& texts) {
        std::thread([&] {
            for (const std::wstring& text : texts)
                ASSERT_TRUE(store.AddProblem(text + L";", text, text));
        }).join();
    };
    storeOnThread({L"a1", L"a2", L"a3"});
    storeOnThread({L"b1", L"b2"});
    storeOnThread({L"c1"});
    storeOnThread({L"d1", L"d2"});
    const std::vector<std::wstring> order{L"a1", L"a2", L"a3", L"b1", L"b2", L"c1", L"d1", L"d2"};
    // Stops here on a size mismatch, because the loop reads the pool by index up to the length of
    // order.
    ASSERT_EQ(store.GetSize(), order.size());
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(store.GetProblem(i).first, order[i]) << i;
        EXPECT_EQ(store.GetKey(i), order[i] + L";") << i;
    }
}
