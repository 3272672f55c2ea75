#pragma once
// Helpers of the integer engine's tests: rule texts built from settings records, a service
// whose pools run the engine's tasks and which answers the "Dup" question and keeps the
// notices and the cells the engine hands over, and engines destroyed the one way engines are.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/tree/serialize_utf8.h"
#include "interfaces/BusPayload.h"
#include "page/model/CellDataOneSet.h"
#include "rules/kaldur/engine/ZZSEngine.h"
#include "testsupport/RecordingTivolk.h"
#include "testsupport/RuleEngineBus.h"

// The rule text "RULE" { "RH", "CORE" } of a settings record.
inline std::string RuleText(const ZZSCore& core) {
    return RuleTextOf(core);
}

// A settings record with the given rows, steps and final-result range; problem count `wanted`.
inline ZZSCore MakeCore(std::vector<ZZSCoreRow> rows, int steps, ZSRange final, int wanted = 10) {
    ZZSCore core;
    core.m_RHData.RULE_ID = 1042;
    core.m_RHData.wanted = wanted;
    core.m_RHData.limit = 2 * wanted;
    core.m_vecRows = std::move(rows);
    core.m_nStep = steps;
    core.m_DisResult = final;
    return core;
}

// A row of the operation over the given ranges: the plain operands, the subexpression
// operands and the result; nothing follows the final-result range.
inline ZZSCoreRow Row(int op, ZSRange left, ZSRange right, ZSRange result, int count = 1) {
    ZZSCoreRow row;
    row.m_nOpe = op;
    row.DL = row.ML = left;
    row.DR = row.MR = right;
    row.MV = result;
    row.DL_A = row.ML_A = row.DR_A = row.MR_A = row.MV_A = false;
    row.m_nCount = count;
    return row;
}

struct Cell {
    std::wstring question;
    std::wstring answer;
    std::wstring templ;
    unsigned weight;
};

// Pools (one thread per task), the "Dup" answer, and what the engine sends to the shell.
class EngineBus : public RecordingTivolk {
public:
    enum Dup { kUnanswered, kOff, kOn };

    explicit EngineBus(int cpus = 4) : RecordingTivolk(cpus) {}

    int Dispatch(unsigned int id, uintptr_t wparam, intptr_t lparam) override {
        if (id == MSG_LOCAL_READ_BOOL) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++dupQuestions;
            if (dup != kUnanswered)
                *BusLParam<MSG_LOCAL_READ_BOOL>(lparam) = dup == kOn;
            return 0;
        }
        return RecordingTivolk::Dispatch(id, wparam, lparam);
    }

    int SendViaHost(unsigned int id, uintptr_t wparam, intptr_t) override {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == MSG_NOTICE_TEXT)
            notices.push_back(*BusWParam<MSG_NOTICE_TEXT>(wparam));
        if (id == MSG_SUBJECTS_READY) {
            CellDataOneSet* set = BusWParam<MSG_SUBJECTS_READY>(wparam);
            title = set->GetTitleData_OS()->GetTimu(0);
            titleAnswer = set->GetTitleData_OS()->GetDaan(0);
            for (int i = 0; i < set->GetDataSize_OS(); ++i) {
                CellBaseData* cell = set->GetCell_OS(i);
                cells.push_back({cell->GetTimu(0), cell->GetDaan(0), cell->GetCellTmpltName(),
                                 cell->GetWeight()});
            }
            ++blocks;
        }
        return 0;
    }

    Dup dup = kUnanswered;
    int dupQuestions = 0;
    std::vector<std::wstring> notices;
    std::vector<Cell> cells;
    std::wstring title, titleAnswer;
    int blocks = 0;

private:
    std::mutex mutex_;
};

using EnginePtr = OwnedEngine<ZZSEngine>;

// An engine on the bus's pools whose master cycles every millisecond.
inline EnginePtr MakeEngine(EngineBus& bus) {
    EnginePtr engine(new ZZSEngine(&bus));
    engine->SetMasterPause([](int) { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    return engine;
}

// Init, start, wait for the run and output into the engine's own block; false when Init
// refuses the text.
inline bool RunEngine(ZZSEngine& engine, const std::string& ruleText) {
    serialize_utf8 rule;
    if (!rule.load(ruleText) || !engine.Init(&rule))
        return false;
    engine.Start();
    engine.m_Task.Wait();
    engine.Output(L"T", "", nullptr);
    return true;
}
