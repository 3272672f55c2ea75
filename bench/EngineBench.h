#pragma once
// What the rule engines' benchmarks share: the process's service instance for the engines' own
// needs (processor count, diagnostics), the worker count of a benchmark's argument, and the
// common run of a rule text through its rule's factory.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "foundation/bindings/TivolkBinding.h"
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

// The benchmark's argument 0 stands for one worker per processor.
inline int Workers(const benchmark::State& state) {
    return state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency())
                               : static_cast<int>(state.range(0));
}

// Each iteration loads the rule text and makes the engine afresh through the factory from it (not
// timed: a load takes the rows out of the node, so a node serves one engine) and runs the engine's
// worker body on every worker until `problems` exist or nothing new is found; the workers run on
// threads of their own from the start (the engine's master would add them one per cycle). Counts
// the problems made and reports them per run.
inline void RunRuleText(benchmark::State& state, iEngineFactory& factory, const std::string& text,
                        int problems) {
    const int workers = Workers(state);
    Service();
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
        std::vector<std::thread> threads;
        for (int i = 1; i < workers; ++i)
            threads.emplace_back([engine] { engine->_StartRunning(); });
        engine->_StartRunning();
        for (auto& t : threads)
            t.join();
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
        if (workers == 1) {
            engine->_StartRunning();
        } else {
            std::vector<std::thread> threads;
            for (int i = 0; i < workers; ++i)
                threads.emplace_back([&] { engine->_StartRunning(); });
            for (auto& t : threads)
                t.join();
        }
        produced += engine->GetProduced();
    }
    state.SetItemsProcessed(produced);
    state.counters["workers"] = workers;
    state.counters["problems_per_run"] =
        state.iterations() ? static_cast<double>(produced) / static_cast<double>(state.iterations())
                           : 0;
}

}  // namespace enginebench
