// The group combiner's text with the map store it reads: loaded as its engine core loads it
// (Init: the rows' heads from the store, then a sub-engine for every checked row, whose rule
// text comes from the store too), written and read again, and its generation step (the poll
// loop over its sub-engines) under the step deadline. The sub-engines are stand-ins that find
// nothing: each rule's own text has its own target.
//
// Input: "FUZZ" { "RULE", "E" {K, T}, ... } (StoredRule.h).
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "fuzz/EngineSteps.h"
#include "fuzz/FuzzBus.h"
#include "fuzz/StoredRule.h"
#include "rulecommon/engine/iEngine.h"
#include "rules/jelmin/core/GRPEngineCore.h"

namespace {

// A sub-engine whose rule allows no problem: its run ends exhausted at once.
class EmptyEngine final : public iEngine {
public:
    explicit EmptyEngine(iTivolkProxy* pools) : iEngine(pools) {
        m_pRunData = &head_;
        m_pLoop = &loop_;
        SetMasterPause([](int) {});
    }
    bool Init(serialize_utf8*) override { return true; }
    void Output(std::wstring, std::string, CellDataOneSet*) override {}
    int GetWeight(std::wstring) override { return 0; }
    void _StartRunning() override { loop_.Finish(RunEnd::kExhausted); }

private:
    ~EmptyEngine() override = default;
    RHData head_;
    WorkerLoop loop_{head_};
};

// Makes a stand-in for every rule text that carries a head and a settings node, as a rule's
// engine factory would be handed it.
class Source final : public iSubEngineSource {
public:
    iEngine* CreateSubEngine(long, serialize_utf8* rule) override {
        if (!rule || !rule->find_child("RH") || !rule->find_child("CORE"))
            return nullptr;
        return new EmptyEngine(&fuzz::TheBus());
    }
    void DestroySubEngine(long, iEngine* engine) override { iEngine::Destroy(engine); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::TheBus();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    fuzz::StoreScope scope;
    serialize_utf8 root;
    serialize_utf8* rule = fuzz::ReadStoredRule(bytes, root, scope.store);
    if (!rule)
        return 0;
    fuzz::CheckRuleRoundTrip<GRPCore>("group_rule", rule->generate());

    Source source;
    auto* engine = new fuzz::Headless<GRPEngineCore>(source, &fuzz::TheBus());
    engine->SetMasterPause([](int) {});
    if (engine->Init(rule)) {
        GRPRunData& run = engine->GetRunData();
        run.SetPollPause([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
        fuzz::TimedStep("group_rule", [engine] {
            engine->_StartRunning();
            return true;
        });
    }
    iEngine::Destroy(engine);
    fuzz::TheBus().JoinAll();
    return 0;
}
