#pragma once
// EngineFactory<Engine>: the factory of a rule whose engine type is default-constructible and
// reports why its Init refused a text through GetInitError(). Integers that the number kinds
// throw while a text loads count as a refusal.
#include <string>

#include "foundation/bindings/ShellStores.h"
#include "rulecommon/engine/EngineFactoryMap.h"
#include "rulecommon/engine/iEngine.h"
#include "rulecommon/engine/iEngineFactory.h"

template <class Engine>
class EngineFactory final : public iEngineFactory {
public:
    explicit EngineFactory(int ruleId) : ruleId_(ruleId) {}

    int GetRuleId() const override { return ruleId_; }

    iEngine* CreateEngine(serialize_utf8* rule, std::string* why = nullptr) override {
        auto* engine = new Engine();
        std::string refusal;
        try {
            if (engine->Init(rule))
                return engine;
            refusal = engine->GetInitError();
        } catch (int code) {
            refusal = "the rule text holds an invalid number (" + std::to_string(code) + ")";
        }
        if (why)
            *why = refusal;
        iEngine::Destroy(engine);
        return nullptr;
    }

    void DestroyEngine(iEngine* engine) override { iEngine::Destroy(engine); }

private:
    int ruleId_;
};

// CombinerEngineFactory<Engine>: the factory of a combiner, whose engines run other rules: it
// makes its engines as EngineFactory<Engine> does, and keeps what the shell hands it
// (InitShellHelpers) as this module's map store and factory map, through which the engines
// read the saved instances and reach the factories of the rules they combine.
template <class Engine>
class CombinerEngineFactory final : public iEngineFactory {
public:
    explicit CombinerEngineFactory(int ruleId) : factory_(ruleId) {}

    int GetRuleId() const override { return factory_.GetRuleId(); }
    iEngine* CreateEngine(serialize_utf8* rule, std::string* why = nullptr) override {
        return factory_.CreateEngine(rule, why);
    }
    void DestroyEngine(iEngine* engine) override { factory_.DestroyEngine(engine); }
    void InitShellHelpers(iMapStore* store, const EngineFactoryMap* factories) override {
        if (store)
            g_pDbMap.store(store);
        g_pEngineFactories.store(factories);
    }

private:
    EngineFactory<Engine> factory_;
};
