#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "platform/runtime/MessageBox.h"
#include "rulecommon/engine/PollGate.h"
#include "rulecommon/engine/WorkerLoop.h"
#include "rulecommon/engine/iEngine.h"
#include "testsupport/CapturingLog.h"
#include "testsupport/RecordingTivolk.h"

namespace {

using namespace std::chrono_literals;

void Nap() {
    std::this_thread::sleep_for(50us);
}

template <class Pred>
bool WaitUntil(Pred pred) {
    const auto end = std::chrono::steady_clock::now() + 20s;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        Nap();
    }
    return true;
}

// An engine whose workers run `body` (by default: wait until the run is finished or stopped)
// and then set finished, as every engine's generation loop does.
class FakeEngine : public iEngine {
public:
    // workers < 0 keeps the processor count that the pools report.
    FakeEngine(iTivolkProxy* pools, int workers) : iEngine(pools) {
        m_pRunData = &run;
        if (workers >= 0)
            m_nMaxWorkers = workers;
    }
    ~FakeEngine() override {
        Stop();
        m_Task.Wait();
    }

    bool Init(serialize_utf8*) override { return true; }
    void Output(std::wstring, std::string, CellDataOneSet*) override {}
    int GetWeight(std::wstring) override { return 0; }
    void _StartRunning() override {
        const int index = entered.fetch_add(1);
        if (body)
            body(index);
        else
            Spin();
        run.finished = 1;
    }

    void Spin() {
        while (!run.finished && !run.stopped)
            Nap();
    }
    int WorkerLimit() const { return m_nMaxWorkers; }

    RHData run;
    std::function<void(int index)> body;
    std::atomic<int> entered{0};
};

TEST(EngineCounters, WantedLimitProgressAndAdjustment) {
    RecordingTivolk pools;
    FakeEngine engine(&pools, 0);

    engine.run.finished = 1;
    engine.SetWanted(10);  // the engine can run again
    EXPECT_EQ(engine.GetWanted(), 10);
    EXPECT_EQ(engine.GetLimit(), 20);
    EXPECT_EQ(engine.run.finished, 0);

    struct Progress {
        int produced, limit, permille;
    };
    for (const Progress& p :
         {Progress{0, 20, 0}, Progress{5, 20, 250}, Progress{19, 20, 950}, Progress{20, 20, 1000},
          Progress{25, 20, 1000}, Progress{3, 0, 1000}, Progress{3000000, 4000000, 750}}) {
        engine.SetProduced(p.produced);
        engine.SetLimit(p.limit);
        EXPECT_EQ(engine.GetProgress(), p.permille) << p.produced << "/" << p.limit;
    }

    struct Adjust {
        int wanted, limit, produced, newLimit;
        uint8_t finished;
    };
    for (const Adjust& a :
         {Adjust{10, 20, 12, 19, 0}, Adjust{10, 12, 12, 12, 1}, Adjust{10, 13, 20, 13, 1},
          Adjust{10, 10, 9, 10, 0}, Adjust{10, 10, 10, 10, 1}, Adjust{10, 8, 9, 8, 1},
          Adjust{10, 8, 7, 8, 0}}) {
        engine.SetWanted(a.wanted);
        engine.SetLimit(a.limit);
        engine.SetProduced(a.produced);
        engine.AdjustLimit();
        EXPECT_EQ(engine.GetLimit(), a.newLimit) << a.wanted << " " << a.limit << " " << a.produced;
        EXPECT_EQ(engine.run.finished, a.finished)
            << a.wanted << " " << a.limit << " " << a.produced;
    }

    engine.Stop();
    EXPECT_EQ(engine.run.stopped, 1);
    EXPECT_EQ(engine.run.finished, 1);
}

TEST(EngineMaster, GrowsOneWorkerEverySecondCycleUpToTheProcessorCount) {
    RecordingTivolk pools(4);
    FakeEngine engine(&pools, -1);
    EXPECT_EQ(engine.WorkerLimit(), 4);
    std::vector<size_t> workersAt;  // [r - 1]: workers while the master pauses after cycle r
    engine.SetMasterPause([&](int r) {
        workersAt.push_back(pools.WideTasks().size());
        if (r == 20)
            engine.Stop();
    });
    engine.SetWanted(10);
    engine.Start();
    engine.m_Task.Wait();
    pools.JoinAll();

    ASSERT_GE(workersAt.size(), 20u);
    for (int r = 1; r <= 20; ++r)
        EXPECT_EQ(workersAt[r - 1], std::min<size_t>(4, (r - 1) / 2 + 1)) << "cycle " << r;
    EXPECT_EQ(pools.WideTasks().size(), 4u);  // never a fifth, also while the workers ended
    EXPECT_EQ(pools.SharedTasks().size(), 1u);
    EXPECT_EQ(engine.entered, 4);
    EXPECT_TRUE(engine.run.stopped);
}

TEST(EngineMaster, AFinishedWorkerStopsTheGrowthAndTheRunWaitsForTheOthers) {
    RecordingTivolk pools(4);
    FakeEngine engine(&pools, -1);
    std::atomic<bool> endFirst{false};
    std::atomic<bool> release{false};
    engine.body = [&](int index) {
        // The first worker ends (without finishing the run) once asked; the others wait.
        std::atomic<bool>& until = index == 0 ? endFirst : release;
        while (!until && !engine.run.stopped)
            Nap();
    };
    int lastCycle = 0;
    bool firstDone = false;
    engine.SetMasterPause([&](int r) {
        lastCycle = r;
        if (r == 1)
            WaitUntil([&] { return engine.entered == 1; });  // index 0 is the first task's
        if (r == 3) {
            endFirst = true;
            iTask* first = pools.WideTasks().front();
            firstDone = WaitUntil([&] { return first->IsDone() != 0; });
        }
        if (r == 10)
            release = true;
        if (r > 10)
            Nap();  // give the last worker time to end
        if (r == 100000)
            engine.Stop();  // only if the run failed to end by itself
    });
    engine.SetWanted(10);
    engine.Start();
    engine.m_Task.Wait();
    pools.JoinAll();

    EXPECT_TRUE(firstDone);
    EXPECT_EQ(pools.WideTasks().size(), 2u);  // cycles 0 and 2; none after the first ended
    EXPECT_GE(lastCycle, 10);
    EXPECT_LT(lastCycle, 100000);
    EXPECT_FALSE(engine.run.stopped);
}

TEST(EngineMaster, TargetFallsEveryFiftyCyclesUntilItMeetsWhatIsProduced) {
    RecordingTivolk pools(2);
    FakeEngine engine(&pools, -1);
    engine.SetWanted(10);
    engine.SetProduced(12);  // the workers find nothing more
    std::vector<int> limits;
    int finishedAt = 0;
    engine.SetMasterPause([&](int r) {
        if (r % 50 == 0)
            limits.push_back(engine.GetLimit());
        if (!finishedAt && engine.run.finished)
            finishedAt = r;
        if (finishedAt)
            Nap();  // give the workers time to end
        if (r == 100000)
            engine.Stop();
    });
    engine.Start();
    engine.m_Task.Wait();
    pools.JoinAll();

    ASSERT_GE(limits.size(), 9u);
    limits.resize(9);
    EXPECT_EQ(limits, (std::vector<int>{19, 18, 17, 16, 15, 14, 13, 12, 12}));
    EXPECT_EQ(finishedAt, 450);
    EXPECT_EQ(engine.GetLimit(), 12);
    EXPECT_EQ(engine.GetProduced(), 12);
    EXPECT_EQ(engine.GetProgress(), 1000);
    EXPECT_FALSE(engine.run.stopped);
}

TEST(EngineMaster, StoppingTheMasterEndsWorkersThatPollOnlyTheRunData) {
    RecordingTivolk pools(3);
    FakeEngine engine(&pools, -1);
    engine.SetMasterPause([&](int r) {
        if (r == 9)
            engine.m_Task.Stop();  // as the pool does when it is shut down
    });
    engine.SetWanted(5);
    engine.Start();
    engine.m_Task.Wait();  // ends only when the stop reached the workers
    pools.JoinAll();
    EXPECT_EQ(pools.WideTasks().size(), 3u);
    EXPECT_EQ(engine.entered, 3);
    EXPECT_TRUE(engine.run.stopped);
    EXPECT_TRUE(engine.run.finished);
}

// The clock of the idle-limit tests, moved by the master's pause.
std::atomic<int64_t> g_idleNowNs{0};

WorkerLoop::TimePoint IdleNow() {
    return WorkerLoop::TimePoint(std::chrono::nanoseconds(g_idleNowNs.load()));
}

// An engine whose workers run the one worker loop over `step`; the loop's idle limit is 10 s
// on IdleNow.
class LoopEngine : public iEngine {
public:
    LoopEngine(iTivolkProxy* pools, int workers) : iEngine(pools) {
        m_pRunData = &run;
        m_pLoop = &loop;
        m_nMaxWorkers = workers;
        loop.Configure({WorkerLoop::OnThrow::kAttemptFails, 4, 10s, &IdleNow});
    }
    ~LoopEngine() override {
        Stop();
        m_Task.Wait();
    }

    bool Init(serialize_utf8*) override { return true; }
    void Output(std::wstring, std::string, CellDataOneSet*) override {}
    int GetWeight(std::wstring) override { return 0; }
    void _StartRunning() override {
        bool first = true;
        loop.Run([&] {
            if (first)
                walking.fetch_add(1);
            first = false;
            return step();
        });
    }

    RHData run;
    WorkerLoop loop{run};
    std::function<bool()> step;
    std::atomic<int> walking{0};
};

// Whatever the workers' steps walk, and however many workers run them, the master ends a run
// that made nothing new for the idle limit at its next cycle, as idle. Once only the walks'
// polls read the idle clock, through gates whose strides grew while the polls were cheap: a
// step that did not ask the loop at all, or asked it rarely, ran on long past the limit.
TEST(EngineMaster, TheIdleLimitEndsARunWhateverItsWorkersWalk) {
    struct Walk {
        const char* what;
        std::function<bool(LoopEngine&)> step;
    };
    const Walk walks[] = {
        {"one step that reads only the run's flags until it is over",
         [](LoopEngine& e) {
             while (!e.run.finished.load() && !e.run.stopped.load())
                 std::this_thread::yield();
             return false;
         }},
        {"one step that polls the loop through two gates",
         [](LoopEngine& e) {
             PollGate outer, inner;
             while (!outer.Over([&] { return inner.Over([&] { return e.loop.IsOver(); }); }))
                 std::this_thread::yield();
             return false;
         }},
        {"steps that make nothing and return at once",
         [](LoopEngine&) {
             std::this_thread::yield();
             return true;
         }},
    };
    for (const Walk& walk : walks) {
        for (const int workers : {1, 4, 16}) {
            SCOPED_TRACE(testing::Message() << walk.what << ", " << workers << " workers");
            RecordingTivolk pools(workers);
            LoopEngine engine(&pools, workers);
            engine.step = [&] { return walk.step(engine); };
            int jumpedAt = 0;
            engine.SetMasterPause([&](int r) {
                if (!jumpedAt) {
                    // Every worker walks; then the clock passes the limit.
                    if (engine.walking.load() < workers)
                        return;
                    g_idleNowNs.fetch_add(std::chrono::nanoseconds(10s + 1ms).count());
                    jumpedAt = r;
                } else if (r == jumpedAt + 3 && !engine.run.finished.load()) {
                    engine.Stop();  // the run failed to end by itself
                } else {
                    Nap();  // give the workers time to end
                }
            });
            engine.SetWanted(10);
            engine.Start();
            engine.m_Task.Wait();
            pools.JoinAll();
            EXPECT_EQ(engine.loop.End(), RunEnd::kIdle);
            EXPECT_FALSE(engine.run.stopped.load());
            EXPECT_EQ(engine.walking.load(), workers);
        }
    }
}

// A run that makes something every cycle is never idle, and the watch counts from the first
// worker, not from when the run was prepared.
TEST(EngineMaster, TheIdleWatchSeesProgressAndCountsFromTheFirstWorker) {
    RecordingTivolk pools(4);
    LoopEngine engine(&pools, 4);
    engine.step = [&] {
        std::this_thread::yield();
        return true;
    };
    engine.SetWanted(100);
    g_idleNowNs.fetch_add(std::chrono::nanoseconds(1h).count());  // long since prepared
    int endedAt = 0;
    engine.SetMasterPause([&](int r) {
        if (!endedAt && engine.run.finished.load())
            endedAt = r;
        if (engine.walking.load() == 4) {
            // 3 s a cycle, a problem in each: more than the limit passes, never a limit
            // without a problem.
            g_idleNowNs.fetch_add(std::chrono::nanoseconds(3s).count());
            engine.run.produced.fetch_add(1);
        }
        if (r == 60)
            engine.Stop();
    });
    engine.Start();
    engine.m_Task.Wait();
    pools.JoinAll();
    EXPECT_EQ(endedAt, 61);  // by the stop of cycle 60
    EXPECT_EQ(engine.loop.End(), RunEnd::kOpen);
    EXPECT_TRUE(engine.run.stopped.load());
}

TEST(EngineStart, AStartWhileRunningIsReportedAndWithoutWorkersTheMasterEndsAtOnce) {
    RecordingTivolk pools(1);
    SetTivolkPtr(&pools);  // diagnostics go through the module's instance
    {
        FakeEngine engine(&pools, -1);
        engine.SetMasterPause([](int) { Nap(); });
        engine.Start();
        engine.Start();
        EXPECT_EQ(pools.Diagnostics(),
                  (std::vector<std::string>{"[iEngine.cpp::iEngine::Start:18]-[m_Task.IsDone()]",
                                            "[iEngine.cpp::iEngine::Start:19]-[m_Task.StartL(this, "
                                            "&iEngine::MasterProc)]"}));
        EXPECT_EQ(pools.SharedTasks().size(), 1u);
        engine.Stop();
        engine.m_Task.Wait();
    }
    {
        FakeEngine idle(&pools, 0);
        idle.Start();
        idle.m_Task.Wait();
        EXPECT_EQ(idle.entered, 0);
    }
    pools.JoinAll();
    EXPECT_EQ(pools.WideTasks().size(), 1u);
    EXPECT_EQ(pools.Diagnostics().size(), 2u);
    SetTivolkPtr(nullptr);
}

TEST(EngineStart, WithoutTheServiceLibraryNothingRuns) {
    plat::MessageBoxRecorder boxes;
    SetProgramDir("/nonexistent-varnel-folder/");
    SetTivolkPtr(nullptr);
    {
        FakeEngine engine(nullptr, 2);
        engine.Start();
        EXPECT_TRUE(engine.m_Task.IsDone());
        engine.m_Task.Wait();
        EXPECT_EQ(engine.entered, 0);
    }
    SetProgramDir("");
}

// An engine made on the heap, as rules make them, that notes what its destructor finds.
class ProbeEngine final : public FakeEngine {
public:
    ProbeEngine(iTivolkProxy* pools, int workers, std::atomic<int>* runningAtEnd)
        : FakeEngine(pools, workers), runningAtEnd_(runningAtEnd) {}
    ~ProbeEngine() override { runningAtEnd_->store(running + (m_Task.IsDone() ? 0 : 100)); }
    void _StartRunning() override {
        ++running;
        FakeEngine::_StartRunning();
        --running;
    }
    std::atomic<int> running{0};

private:
    std::atomic<int>* runningAtEnd_;
};

// Destroy ends the run while the engine is whole: the most derived destructor finds no
// worker and no master running.
TEST(EngineDestroy, TheRunHasEndedBeforeAnyDestructorRuns) {
    RecordingTivolk pools(3);
    std::atomic<int> runningAtEnd{-1};
    auto* engine = new ProbeEngine(&pools, -1, &runningAtEnd);
    engine->SetMasterPause([](int) { Nap(); });
    engine->SetWanted(5);
    engine->Start();
    ASSERT_TRUE(WaitUntil([&] { return engine->entered == 3; }));
    iEngine::Destroy(engine);
    EXPECT_EQ(runningAtEnd, 0);
    iEngine::Destroy(nullptr);
    pools.JoinAll();
}

// A worker that ignores every stop outlives the stop waits: the engine is abandoned, not
// freed under it, and both waits that ran out are reported. The wait is long enough for the
// master, which does stop, to end on a loaded machine.
TEST(EngineDestroy, AnEngineWhoseWorkerDoesNotEndIsAbandoned) {
    CapturingLog log;
    RecordingTivolk pools(1);
    std::atomic<int> runningAtEnd{-1};
    auto* engine = new ProbeEngine(&pools, -1, &runningAtEnd);
    engine->m_Task.SetStopWait(300ms);
    std::atomic<bool> release{false};
    engine->body = [&](int) {
        while (!release)
            Nap();
    };
    engine->SetMasterPause([](int) { Nap(); });
    engine->SetWanted(5);
    engine->Start();
    ASSERT_TRUE(WaitUntil([&] { return engine->entered == 1; }));
    iEngine::Destroy(engine);
    EXPECT_EQ(runningAtEnd, -1);  // not destroyed
    EXPECT_TRUE(engine->m_Task.IsDone());
    EXPECT_EQ(engine->running, 1);
    const std::vector<std::string> lines = log.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("Error: A task did not end within", 0), 0u);
    EXPECT_EQ(lines.back(),
              "Error: An engine whose threads did not end was abandoned instead of destroyed.");

    release = true;  // the worker ends later; only now may the engine go
    ASSERT_TRUE(WaitUntil([&] { return engine->running == 0; }));
    pools.JoinAll();
    delete engine;
    EXPECT_EQ(runningAtEnd, 0);
}

// Runs on the service library's own pools, loaded from the program folder.
class RealPools : public ::testing::Test {
protected:
    void SetUp() override {
        SetProgramDir(VARNEL_BIN_DIR);
        SetTivolkPtr(nullptr);
        ASSERT_NE(GetTivolkPtr(), nullptr);
    }
    void TearDown() override {
        ReleaseTivolkPtr();
        SetProgramDir("");
    }
};

TEST_F(RealPools, ARunWithFewDistinctProblemsEndsWithTheWantedCount) {
    FakeEngine engine(nullptr, 3);
    engine.SetWanted(10);
    // Only ten distinct problems exist: the target falls from 20 to 10, then the run finishes.
    std::set<int> made;
    engine.body = [&](int index) {
        for (int attempt = index; !engine.run.finished && !engine.run.stopped; ++attempt) {
            {
                std::lock_guard<std::recursive_mutex> lock(engine.run.m_cs);
                if (made.insert(attempt % 10).second)
                    ++engine.run.produced;
                if (engine.run.produced >= engine.run.limit)
                    engine.run.finished = 1;
            }
            Nap();
        }
    };
    engine.SetMasterPause([](int) { std::this_thread::sleep_for(100us); });
    engine.Start();
    engine.m_Task.Wait();
    EXPECT_EQ(engine.GetProduced(), 10);
    EXPECT_EQ(engine.GetLimit(), 10);
    EXPECT_TRUE(engine.run.finished);
    EXPECT_FALSE(engine.run.stopped);
}

TEST_F(RealPools, AStoppedRunEnds) {
    FakeEngine engine(nullptr, 2);
    engine.SetWanted(5);
    engine.SetMasterPause([](int) { std::this_thread::sleep_for(100us); });
    engine.Start();
    ASSERT_TRUE(WaitUntil([&] { return engine.entered == 2; }));
    engine.m_Task.Stop();
    engine.m_Task.Wait();
    EXPECT_TRUE(engine.run.stopped);
    EXPECT_EQ(engine.entered, 2);
}

}  // namespace
