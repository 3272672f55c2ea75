// The core queue with the service library's own pools and bus: answers checked before an
// engine is made, one engine at a time, the set handed on, MSG_GENERATION_DONE after it, and
// the running engine reached only through the queue while the worker destroys engines.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "app/shell/CoreQueue.h"
#include "app/shell/tests/ShellTestKit.h"
#include "foundation/records/RHData.h"

namespace {

using namespace shelltest;

class CoreQueueTest : public RealBusTest {
protected:
    struct Done {
        std::chrono::milliseconds delay;
        size_t setsBefore;
    };

    CoreQueueTest() { rules[RULE_INTEGER] = &rule; }
    ~CoreQueueTest() override { queue.reset(); }

    void MakeQueue() {
        CoreQueueOptions options;
        options.postDone = [this](std::chrono::milliseconds delay) {
            const bool stoppable = queue->StopCurrent();
            std::lock_guard<std::mutex> lock(doneMutex);
            done.push_back({delay, observer->SetCount()});
            stoppableAtDone.push_back(stoppable);
        };
        options.releaseMemory = [this] {
            std::lock_guard<std::mutex> lock(doneMutex);
            released.push_back(rule.destroyed.load());
        };
        queue = std::make_unique<CoreQueue>(options);
    }
    std::vector<Done> DonePosts() {
        std::lock_guard<std::mutex> lock(doneMutex);
        return done;
    }
    bool Idle() { return !queue->IsBusy() && queue->Waiting() == 0; }

    TestRule rule{RULE_INTEGER};
    std::vector<int> released;  // the engines destroyed at each release
    std::mutex doneMutex;
    std::vector<Done> done;
    std::vector<bool> stoppableAtDone;  // StopCurrent's answer as each done message went
    std::unique_ptr<CoreQueue> queue;
};

// What the network may put into an answer is checked before anything is stored or made.
TEST_F(CoreQueueTest, AnswersAreCheckedBeforeAnEngineIsMade) {
    MakeQueue();
    serialize_utf8 noFrameHead;
    noFrameHead.load(AnswerText(RuleText(1, L"Sums")));
    noFrameHead.remove_children("FRAME_HEAD");
    serialize_utf8 noCore;
    noCore.load(AnswerText(RuleText(1, L"Sums")));
    noCore.find_child("RULE")->remove_children("CORE");
    serialize_utf8 brokenLevel;
    brokenLevel.load(AnswerText(RuleText(1, L"Sums")));
    brokenLevel.find_child("RULE")->find_child("RH")->find_child("TT")->find_child("DL")->set_attr(
        "FM", "0");
    struct Case {
        const char* what;
        std::string answer;
        bool runs;
    };
    const Case cases[] = {
        {"a sound answer", AnswerText(RuleText(1, L"Sums")), true},
        {"the largest count", AnswerText(RuleText(1, L"Sums", RHData::kMaxWanted)), true},
        {"not a node tree", "plain text", false},
        {"no frame head", noFrameHead.generate(), false},
        {"no core", noCore.generate(), false},
        {"a head that does not load", brokenLevel.generate(), false},
        {"a rule that is not loaded", AnswerText(RuleText(60, L"Sums", 12, "1095")), false},
        {"no rule id", AnswerText(RuleText(0, L"Sums")), false},
        {"an id beyond the id range", AnswerText(RuleText(4294967297L, L"Sums")), false},
        {"no problems wanted", AnswerText(RuleText(1, L"Sums", 0)), false},
        {"too many problems", AnswerText(RuleText(1, L"Sums", RHData::kMaxWanted + 1)), false},
        {"another rule's core", AnswerText(RuleText(1, L"Sums", 12, "1095")), false},
        {"a core type with more", AnswerText(RuleText(1, L"Sums", 12, "1042x")), false},
        {"no core type", AnswerText(RuleText(1, L"Sums", 12, "")), false},
    };
    for (const Case& c : cases) {
        const size_t stored = mapStore.Entries().size();
        const int made = rule.created.load();
        EXPECT_EQ(queue->RunAnswer(c.answer), c.runs) << c.what;
        EXPECT_EQ(rule.created.load(), made + (c.runs ? 1 : 0)) << c.what;
        if (!c.runs) {
            EXPECT_EQ(mapStore.Entries().size(), stored) << c.what;  // nothing stored either
        }
    }
    EXPECT_EQ(rule.destroyed.load(), rule.created.load());
    EXPECT_EQ(observer->SetCount(), 2u);
    EXPECT_EQ(DonePosts().size(), 2u);
    // Freed memory goes back to the system after each run, once its engine is gone; a refused
    // answer made no engine.
    std::lock_guard<std::mutex> lock(doneMutex);
    EXPECT_EQ(released, (std::vector<int>{1, 2}));
}

// The set carries the title without its leading groups and the sample key of the stored core;
// MSG_GENERATION_DONE is posted after the set, to arrive 800 ms later. Two answers posted
// together run one after the other, in order.
TEST_F(CoreQueueTest, AnswersRunOneAfterTheOtherAndEachSetIsFollowedByDone) {
    MakeQueue();
    queue->Post(AnswerText(RuleText(1, L"[1][2]加法", 12)));
    queue->Post(AnswerText(RuleText(1, L"[A without its bracket", 30)));
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 2; }));
    const std::vector<TestSet> sets = observer->Sets();
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].title, L"加法");
    EXPECT_EQ(sets[0].cells, 12);
    EXPECT_EQ(sets[1].title, L"[A without its bracket");
    EXPECT_EQ(sets[1].cells, 30);
    EXPECT_EQ(sets[0].sampleKey.size(), 32u);
    // The "CORE" row is stored in the map store, and its key made the sample key.
    serialize_utf8 sent;
    sent.load(RuleText(1, L"x"));
    const std::string core = sent.find_child("CORE")->generate(false);
    std::string coreKey;
    for (const auto& [key, entry] : mapStore.Entries())
        coreKey = entry.text == core ? key : coreKey;
    ASSERT_EQ(coreKey.size(), 32u);
    RHData head;
    head.COREMD6 = coreKey;
    EXPECT_EQ(sets[0].sampleKey, head.GetTTKey());
    const std::vector<Done> posts = DonePosts();
    for (size_t i = 0; i < posts.size(); ++i) {
        EXPECT_EQ(posts[i].delay, std::chrono::milliseconds(800));
        EXPECT_EQ(posts[i].setsBefore, i + 1);  // each after its own set
    }
    EXPECT_EQ(rule.mostLive.load(), 1);  // never two engines at once
    EXPECT_EQ(rule.destroyed.load(), 2);
    EXPECT_TRUE(observer->Notices().empty());
    EXPECT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_EQ(queue->Progress(), -1);
}

// A rule with fewer distinct problems than wanted ends with the shortfall notice; a run that
// is stopped hands on what it made, without the notice.
TEST_F(CoreQueueTest, AStoppedRunHandsOnWhatItMadeWithoutTheShortfallNotice) {
    rule.Behaviour().most = 5;
    MakeQueue();
    queue->Post(AnswerText(RuleText(1, L"Few", 12)));
    ASSERT_TRUE(WaitFor([&] { return observer->Notices().size() == 1; }));
    EXPECT_EQ(observer->Notices()[0], L"此规则最多只有5道不同的题目可生成!");
    EXPECT_EQ(observer->Sets().at(0).cells, 5);

    rule.Behaviour().most = INT_MAX;
    rule.Behaviour().hold->store(7);
    queue->Post(AnswerText(RuleText(1, L"Long", 200)));
    ASSERT_TRUE(WaitFor([&] { return queue->Progress() == 7 * 1000 / 400; }));
    EXPECT_TRUE(queue->StopCurrent());
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 2; }));
    EXPECT_EQ(observer->Sets().at(1).cells, 7);
    EXPECT_EQ(observer->Notices().size(), 1u);
    {
        // Once its done message goes, a run has nothing left to stop.
        std::lock_guard<std::mutex> lock(doneMutex);
        EXPECT_EQ(stoppableAtDone, (std::vector<bool>{false, false}));
    }
    EXPECT_TRUE(WaitFor([&] { return Idle(); }));
    EXPECT_FALSE(queue->StopCurrent());  // nothing runs
}

// The user interface reads the progress and stops engines while the worker makes and destroys
// them: every call reaches a live engine (the sanitizers see any other).
TEST_F(CoreQueueTest, ProgressAndStopReachOnlyALiveEngine) {
    MakeQueue();
    constexpr int kAnswers = 40;
    for (int i = 0; i < kAnswers; ++i)
        queue->Post(AnswerText(RuleText(1, L"Quick", 1 + i % 20)));
    std::atomic<bool> reading{true};
    std::atomic<int> seen{0};
    std::thread ui([&] {
        int round = 0;
        while (reading.load()) {
            if (queue->Progress() >= 0)
                seen.fetch_add(1);
            queue->WithCurrentEngine([](iEngine& engine) { (void)engine.GetProduced(); });
            if (++round % 7 == 0)
                queue->StopCurrent();
        }
    });
    const bool all = WaitFor([&] { return DonePosts().size() == kAnswers; });
    reading.store(false);
    ui.join();
    EXPECT_TRUE(all);
    EXPECT_EQ(observer->SetCount(), static_cast<size_t>(kAnswers));
    EXPECT_EQ(rule.destroyed.load(), kAnswers);
    EXPECT_GT(seen.load(), 0);
}

// A stop asked for while the answer is handled but before its engine exists reaches the engine.
TEST_F(CoreQueueTest, AStopBeforeTheEngineExistsReachesIt) {
    MakeQueue();
    rule.Behaviour().hold->store(0);  // the engine would wait for ever
    auto open = std::make_shared<std::atomic<bool>>(false);
    rule.createGate = open;
    queue->Post(AnswerText(RuleText(1, L"Stopped early", 50)));
    ASSERT_TRUE(WaitFor([&] { return queue->IsBusy(); }));
    EXPECT_EQ(queue->Progress(), -1);  // no engine yet
    EXPECT_TRUE(queue->StopCurrent());
    open->store(true);
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 1; }));
    EXPECT_EQ(observer->Sets().at(0).cells, 0);
}

// Stopping the queue stops the running engine first: the worker ends well within its wait,
// the engine is destroyed, and later posts are ignored.
TEST_F(CoreQueueTest, StopEndsTheRunningEngineAndTheWorker) {
    MakeQueue();
    rule.Behaviour().hold->store(3);
    queue->Post(AnswerText(RuleText(1, L"Long", 100)));
    ASSERT_TRUE(WaitFor([&] { return queue->Progress() > 0; }));
    const auto start = std::chrono::steady_clock::now();
    int pumped = 0;
    queue->Stop([&] { ++pumped; });
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2000));
    EXPECT_EQ(rule.destroyed.load(), 1);
    EXPECT_EQ(observer->SetCount(), 1u);
    queue->Post(AnswerText(RuleText(1, L"Late", 5)));
    EXPECT_EQ(queue->Waiting(), 0u);
    EXPECT_EQ(log.CountContaining("abandoned"), 0u);
}

// The stop of an idle queue, whose worker waits for the next text after a run, ends that wait:
// the worker ends instead of being abandoned after the stop wait.
TEST_F(CoreQueueTest, StoppingAnIdleQueueEndsItsWaitingWorker) {
    MakeQueue();
    queue->Post(AnswerText(RuleText(1, L"Quick", 3)));
    ASSERT_TRUE(WaitFor([&] { return DonePosts().size() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return Idle(); }));
    queue->Stop();
    EXPECT_EQ(log.CountContaining("abandoned"), 0u);
}

}  // namespace
