// What the worker machinery itself costs a short run, without any rule: the floor under the
// short runs of the rule engines, with one worker and with 8, started as those benchmarks
// start them (EngineBench.h: the calling thread and the rest as tasks on the pool of 64).
//   Empty    the worker body returns at once: waking the pool threads and waiting for them
//   Counter  the one worker loop (WorkerLoop.h) over a step that only counts a problem, until
//            200 are counted: the loop's shared counters, flags and clock under contention
#include <benchmark/benchmark.h>

#include <string>

#include "EngineBench.h"
#include "foundation/records/RHData.h"
#include "rulecommon/engine/WorkerLoop.h"

namespace {

constexpr int kProblems = 200;

class FloorEngine : public iEngine {
public:
    explicit FloorEngine(bool counting) : iEngine(&enginebench::Service()), m_counting(counting) {
        m_pRunData = &m_head;
        m_pLoop = &m_loop;
    }
    bool Init(serialize_utf8*) override { return true; }
    void Output(std::wstring, std::string, CellDataOneSet*) override {}
    int GetWeight(std::wstring) override { return 0; }
    void _StartRunning() override {
        if (!m_counting)
            return;
        m_loop.Run([this] {
            int produced = m_head.produced.load();
            do {
                if (produced >= m_head.limit.load())
                    return true;
            } while (!m_head.produced.compare_exchange_weak(produced, produced + 1));
            return true;
        });
    }
    void Begin() {
        m_head.produced.store(0);
        m_head.finished.store(0);
        m_head.stopped.store(0);
        m_head.limit.store(kProblems);
        m_loop.Reset();
    }
    ~FloorEngine() override { StopAndJoin(); }

private:
    bool m_counting;
    RHData m_head;
    WorkerLoop m_loop{m_head};
};

void RunFloor(benchmark::State& state, bool counting) {
    const int workers = enginebench::Workers(state);
    enginebench::WorkerGang gang(workers);
    FloorEngine engine(counting);
    for (auto _ : state) {
        state.PauseTiming();
        engine.Begin();
        state.ResumeTiming();
        gang.Run(engine);
    }
    state.counters["workers"] = workers;
}

void BM_Floor_Empty(benchmark::State& state) {
    RunFloor(state, false);
}
void BM_Floor_Counter(benchmark::State& state) {
    RunFloor(state, true);
}

}  // namespace

BENCHMARK(BM_Floor_Empty)->Apply(enginebench::OneAndEightWorkers);
BENCHMARK(BM_Floor_Counter)->Apply(enginebench::OneAndEightWorkers);
