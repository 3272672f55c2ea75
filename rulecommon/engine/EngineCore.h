#pragma once
// EngineCore<RunData>: the shell every rule's engine core shares. It holds the rule's run data
// and points the iEngine base at the run data's head (its RHData m_RHData) and, when the
// rule's workers run the one worker loop, at that loop (its WorkerLoop m_Loop); it holds the
// wanted count to 0..RHData::kMaxWanted; and it keeps why the last Init refused its text.
//
//     class XEngineCore : public EngineCore<XRunData> {
//     public:
//         explicit XEngineCore(iTivolkProxy* pools = nullptr) : EngineCore("XEngineCore", pools) {}
//         bool Init(serialize_utf8* rule) override;  // begins with BeginInit (EngineInit.h)
//         ...
//     };
//
// Destroyed only through iEngine::Destroy.
#include <algorithm>
#include <string>
#include <utility>

#include "foundation/records/RHData.h"
#include "rulecommon/engine/EngineInit.h"
#include "rulecommon/engine/iEngine.h"

template <class RunData>
class EngineCore : public iEngine {
public:
    // The count is held to 0 to RHData::kMaxWanted, the problem counts a rule may ask for.
    void SetWanted(int n) override { iEngine::SetWanted(ClampWanted(n)); }

    // Why the last Init refused its text; "" after a successful one.
    const std::string& GetInitError() const { return m_init.Why(); }
    RunData& GetRunData() { return m_RunData; }

protected:
    // `engine`: the core's class name, which the diagnostic of a refusal names; `pools` as for
    // iEngine; `args` make the run data.
    template <class... Args>
    EngineCore(const char* engine, iTivolkProxy* pools, Args&&... args)
        : iEngine(pools), m_RunData(std::forward<Args>(args)...), m_init(engine) {
        m_pRunData = &m_RunData.m_RHData;
        if constexpr (requires { m_RunData.m_Loop; })
            m_pLoop = &m_RunData.m_Loop;
    }
    ~EngineCore() override = default;

    static int ClampWanted(int n) { return std::clamp(n, 0, RHData::kMaxWanted); }

    // Begins an Init: false while the engine runs, when nothing may change (InitRefusal::Start).
    bool BeginInit() { return m_init.Start(m_Task.IsDone()); }

    RunData m_RunData;
    InitRefusal m_init;
};
