#pragma once
// What the rule engines' benchmarks share: the process's service instance for the engines' own
// needs (processor count, diagnostics, the pools that run the workers), the worker counts every
// engine benchmark compares side by side, and the common runs of a rule through its engine.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
#include "foundation/tasks/Task.h"
#include "foundation/tree/serialize_utf8.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/engine/iEngineFactory.h"
#include "services/tivolk/TivolkProxy.h"

namespace enginebench {

inline TivolkProxy& Service() {
    static TivolkProxy proxy;
    static const bool installed = (SetTivolkPtr(&proxy), true);
    (void)installed;
    return proxy;
}

// The worker counts of an engine benchmark (its argument "workers"): 1 and 8, printed side by
// side with real time and the process's CPU time. VARNEL_BENCH_WORKERS="1,2,4" gives other
// counts (1 to 64: a loaded machine, where 8 workers cannot all run, is compared at 2 and 4).
inline void OneAndEightWorkers(benchmark::internal::Benchmark* b) {
    std::vector<int64_t> counts;
    if (const char* env = std::getenv("VARNEL_BENCH_WORKERS")) {
        std::stringstream list(env);
        std::string item;
        while (std::getline(list, item, ',')) {
            const long n = std::strtol(item.c_str(), nullptr, 10);
            if (n >= 1 && n <= 64)
                counts.push_back(n);
        }
    }
    if (counts.empty())
        counts = {1, 8};
    b->ArgName("workers");
    for (int64_t n : counts)
        b->Arg(n);
    b->UseRealTime()->MeasureProcessCPUTime();
}

inline int Workers(const benchmark::State& state) {
    return static_cast<int>(state.range(0));
}

// Runs an engine's worker body on several workers at once, as the engine's master does: the
// calling thread is one worker and every other one a task on the service's pool of 64 threads
// (StartH), whose threads are made once and reused; Run returns when every worker has ended.
class WorkerGang {
public:
    explicit WorkerGang(int workers) {
        // The engines reach the service library (settings, pools) as in the program, also with
        // one worker; without it each run would try to load the library from the program folder.
        Service();
        for (int i = 1; i < workers; ++i)
            m_tasks.push_back(std::make_unique<Task<iEngine>>(&Service()));
    }
    void Run(iEngine& engine) {
        for (auto& task : m_tasks)
            task->StartH(&engine, &iEngine::_StartRunning);
        engine._StartRunning();
        for (auto& task : m_tasks)
            task->Wait();
    }

private:
    std::vector<std::unique_ptr<Task<iEngine>>> m_tasks;
};

// Each iteration loads the rule text and makes the engine afresh through the factory from it (not
// timed: a load takes the rows out of the node, so a node serves one engine) and runs the engine's
// worker body on every worker until `problems` exist or nothing new is found; the workers all run
// from the start (the engine's master would add them one per cycle). Counts the problems made and
// reports them per run.
inline void RunRuleText(benchmark::State& state, iEngineFactory& factory, const std::string& text,
                        int problems) {
    const int workers = Workers(state);
    WorkerGang gang(workers);
    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        serialize_utf8 rule;
        if (!rule.load(text)) {
            state.SkipWithError("the rule text does not load");
            break;
        }
        std::string why;
        iEngine* engine = factory.CreateEngine(&rule, &why);
        if (!engine) {
            state.SkipWithError(why.c_str());
            break;
        }
        engine->SetLimit(problems);
        state.ResumeTiming();
        gang.Run(*engine);
        state.PauseTiming();
        produced += engine->GetProduced();
        factory.DestroyEngine(engine);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(produced);
    state.counters["workers"] = workers;
    state.counters["problems_per_run"] =
        state.iterations() ? static_cast<double>(produced) / static_cast<double>(state.iterations())
                           : 0;
}

// Each iteration initialises one engine of type Engine again from a fresh node of the record's
// rule text (not timed; a load takes the rows out of the node; `prepare`, when given, runs on the
// engine before its run starts) and runs the engine's worker body on every worker until `problems`
// exist or nothing new is found. Counts the problems made and reports them per run.
template <class Engine, class Record, class Prepare = void (*)(Engine&)>
void RunReusedEngine(
    benchmark::State& state, const Record& record, int problems, Prepare prepare = [](Engine&) {}) {
    const int workers = Workers(state);
    WorkerGang gang(workers);
    struct Deleter {
        void operator()(Engine* engine) const { iEngine::Destroy(engine); }
    };
    std::unique_ptr<Engine, Deleter> engine(new Engine(&Service()));

    int64_t produced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        serialize_utf8 rule("RULE");
        record.m_RHData.Generate(rule.add_child("RH"));
        record.Generate(rule.add_child("CORE"));
        if (!engine->Init(&rule)) {
            state.SkipWithError(engine->GetInitError().c_str());
            break;
        }
        engine->SetLimit(problems);
        prepare(*engine);
        state.ResumeTiming();
        gang.Run(*engine);
        produced += engine->GetProduced();
    }
    state.SetItemsProcessed(produced);
    state.counters["workers"] = workers;
    state.counters["problems_per_run"] =
        state.iterations() ? static_cast<double>(produced) / static_cast<double>(state.iterations())
                           : 0;
}

}  // namespace enginebench
