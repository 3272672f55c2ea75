#include "rulecommon/engine/iEngine.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/bindings/Msg.h"
#include "rulecommon/engine/WorkerLoop.h"

// A worker of the master. The master stops its workers through their tasks while the
// generation loop polls the run data, so a stop of a busy worker also stops the run: a stopped
// run always ends.
class iEngine::WorkerTask final : public Task<iEngine> {
public:
    WorkerTask(iEngine* engine, iTivolkProxy* pools) : Task<iEngine>(pools), engine_(engine) {}

    void Stop() override {
        const bool busy = IsBusy() != 0;
        Task<iEngine>::Stop();
        if (busy)
            engine_->StopRun();
    }

private:
    iEngine* engine_;
};

iEngine::iEngine(iTivolkProxy* pools) : m_Task(pools), m_pPools(pools) {
    iTivolkProxy* service = pools ? pools : GetTivolkPtr();
    m_nMaxWorkers = service ? service->CacheCpuCount() : 0;
}

iEngine::~iEngine() {
    m_Task.StopAndWait();
    std::lock_guard<std::mutex> lock(m_abandonedMutex);
    m_abandoned.clear();
}

bool iEngine::StopAndJoin() {
    Stop();
    m_Task.Stop();
    // The master ends its workers within one stop wait of its own, after its current cycle.
    if (!m_Task.WaitForEnd(2 * m_Task.StopWait()))
        return false;
    std::lock_guard<std::mutex> lock(m_abandonedMutex);
    return m_abandoned.empty();
}

void iEngine::Destroy(iEngine* engine) {
    if (!engine)
        return;
    if (engine->StopAndJoin()) {
        delete engine;
        return;
    }
    LogDiagnostic("An engine whose threads did not end was abandoned instead of destroyed.");
}

// A single counter is read or written as the atomic it is; the run data's lock is for compound
// changes (SetWanted, AdjustLimit), so the progress display and the workers never wait on it.
int iEngine::GetProgress() {
    if (!m_pRunData)
        return 0;
    const long long produced = m_pRunData->produced.load();
    const long long limit = m_pRunData->limit.load();
    if (limit <= 0 || produced >= limit)
        return 1000;
    return static_cast<int>(produced * 1000 / limit);
}

int iEngine::GetProduced() {
    return m_pRunData ? m_pRunData->produced.load() : 0;
}

void iEngine::SetProduced(int n) {
    if (m_pRunData)
        m_pRunData->produced.store(n);
}

int iEngine::GetLimit() {
    return m_pRunData ? m_pRunData->limit.load() : 0;
}

void iEngine::SetLimit(int n) {
    if (m_pRunData)
        m_pRunData->limit.store(n);
}

int iEngine::GetWanted() {
    return m_pRunData ? m_pRunData->wanted.load() : 0;
}

void iEngine::SetWanted(int n) {
    if (!m_pRunData)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_pRunData->m_cs);
    m_pRunData->wanted.store(n);
    m_pRunData->finished.store(0);
    m_pRunData->limit.store(2 * n);
    if (m_pLoop)
        m_pLoop->Reset();
}

RunEnd iEngine::GetRunEnd() const {
    return m_pLoop ? m_pLoop->End() : RunEnd::kOpen;
}

void iEngine::AdjustLimit() {
    if (!m_pRunData)
        return;
    RHData& run = *m_pRunData;
    std::lock_guard<std::recursive_mutex> lock(run.m_cs);
    const int a = run.limit.load();
    const int produced = run.produced.load();
    if (run.wanted.load() < a) {
        if (produced < a)
            run.limit.store(a - 1);
        else
            run.finished.store(1);
    } else if (produced >= a) {
        run.finished.store(1);
    }
}

void iEngine::Stop() {
    StopRun();
}

void iEngine::StopRun() {
    if (!m_pRunData)
        return;
    m_pRunData->stopped.store(1);
    m_pRunData->finished.store(1);
}

// The diagnostics of the engine carry fixed texts: file "iEngine.cpp", function, line and
// condition are stable oracles that logs and tests compare, not this source's own lines. Each
// condition names what this code names (the new worker task is pTD).
void iEngine::Start() {
    if (!m_Task.IsDone())
        SendDiagnostic("iEngine.cpp", "iEngine::Start", 18, "m_Task.IsDone()");
    if (!m_Task.StartL(this, &iEngine::MasterProc))
        SendDiagnostic("iEngine.cpp", "iEngine::Start", 19,
                       "m_Task.StartL(this, &iEngine::MasterProc)");
}

void iEngine::MasterProc() {
    std::vector<std::unique_ptr<WorkerTask>> workers;
    int r = 0;
    while (m_Task.CanContinue()) {
        bool anyDone = false;
        bool allDone = true;
        for (const auto& worker : workers) {
            if (worker->IsDone())
                anyDone = true;
            else
                allDone = false;
        }
        if (!anyDone && r % 2 == 0 && static_cast<int>(workers.size()) < m_nMaxWorkers) {
            workers.push_back(std::make_unique<WorkerTask>(this, m_pPools));
            WorkerTask* pTD = workers.back().get();
            pTD->SetStopWait(m_Task.StopWait());
            pTD->SetEndSignal(&m_workerEnded);
            if (pTD->StartH(this, &iEngine::_StartRunning)) {
                allDone = false;
            } else {
                SendDiagnostic("iEngine.cpp", "iEngine::MasterProc", 62,
                               "pTD->StartH(this, &iEngine::_StartRunning)");
            }
        }
        if (allDone)
            break;
        ++r;
        if (r % kAdjustCycles == 0)
            AdjustLimit();
        // The idle limit is the master's to watch: the workers' walks only read the flags it
        // sets, so a run with nothing new ends one cycle after its limit, whatever they walk.
        if (m_pLoop)
            m_pLoop->WatchIdle();
        if (m_masterPause)
            m_masterPause(r);
        else
            m_workerEnded.WaitFor(kMasterPeriod, [&] {
                for (const auto& worker : workers)
                    if (!worker->IsDone())
                        return false;
                return true;
            });
    }
    // Every worker is asked to stop first; then all share one stop wait. A worker that does
    // not end within it is kept, not destroyed: a pool thread still runs it, in this engine,
    // which Destroy therefore never deletes.
    for (const auto& worker : workers)
        worker->Stop();
    const auto deadline = std::chrono::steady_clock::now() + m_Task.StopWait();
    for (auto& worker : workers) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (worker->WaitForEnd(std::max(left, std::chrono::milliseconds(0)))) {
            worker.reset();
        } else {
            std::lock_guard<std::mutex> lock(m_abandonedMutex);
            m_abandoned.push_back(std::move(worker));
        }
    }
}
