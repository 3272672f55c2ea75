#pragma once
// EngineFactory<Engine>: the factory of a rule whose engine type is default-constructible and
// reports why its Init refused a text through GetInitError(). Integers that the number kinds
// throw while a text loads count as a refusal.
#include <string>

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
