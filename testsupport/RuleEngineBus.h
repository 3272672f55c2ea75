#pragma once
// Helpers of the rule engines' tests: the rule text of a settings record (RuleTextOf.h), a
// service whose pools run an engine's tasks, which answers the "Dup" question and keeps the
// notices and the cell templates the engine sends, and engines destroyed the one way engines
// are. A test that includes this links the page library and the engine base.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusIds.h"
#include "page/model/CellDataOneSet.h"
#include "rulecommon/engine/iEngine.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RuleTextOf.h"

// Pools, the "Dup" answer (no repeats unless set), and the notices and cell templates sent.
class RuleEngineBus : public RecordingTivolk {
public:
    using RecordingTivolk::RecordingTivolk;  // the processor count: the engines' worker limit

    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_LOCAL_READ_BOOL) {
            *reinterpret_cast<bool*>(lparam) = repeats;
            return 0;
        }
        return RecordingTivolk::Dispatch(id, wparam, lparam);
    }
    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*reinterpret_cast<const std::wstring*>(wparam));
        if (id == MSG_SUBJECTS_READY) {
            auto* set = reinterpret_cast<CellDataOneSet*>(wparam);
            for (int i = 0; i < set->GetDataSize_OS(); ++i)
                templates.push_back(set->GetCell_OS(i)->GetCellTmpltName());
        }
        return 0;
    }
    bool repeats = false;
    std::vector<std::wstring> notices;
    std::vector<std::wstring> templates;

private:
    std::mutex mutex_;
};

// An engine owned by a test, ended through iEngine::Destroy.
struct EngineDestroyer {
    void operator()(iEngine* engine) const { iEngine::Destroy(engine); }
};
template <class Engine>
using OwnedEngine = std::unique_ptr<Engine, EngineDestroyer>;
