#pragma once
// The base of every generation engine. Start hands the master procedure to the shared pool;
// the master adds worker tasks on the pool of 64 threads (at most one every second cycle, up
// to the worker limit, and none once a worker has finished), each running the engine's
// generation loop _StartRunning; every 50 cycles it tightens the target (AdjustLimit); on every
// cycle it watches the idle limit of an engine whose workers run the one worker loop
// (WorkerLoop::WatchIdle), so a run with nothing new ends one cycle after its limit whatever
// the workers walk; it ends when every worker is done or the run is stopped. A cycle lasts
// kMasterPeriod, or less when the last worker ends within it. The caller waits with
// m_Task.Wait().
//
// The run data is the derived engine's RHData: the counters and flags that all workers share
// are its atomics, read and set one at a time without a lock; compound changes (SetWanted,
// AdjustLimit) take its lock. An engine whose workers run the one worker loop (WorkerLoop.h) points
// the base at it too (m_pLoop): SetWanted then begins a new run of the loop, and GetRunEnd
// tells how the last run ended.
//
// Ending an engine: an engine is destroyed only through Destroy (its destructor is protected),
// which stops the run and waits for the master and its workers while the engine is still
// whole, and only then deletes it; so no pool thread can call into an engine, or a plug-in's
// code, that is being destroyed. An engine whose threads do not end in time is abandoned
// (never deleted) rather than freed under them. An engine that lives on the stack (tests)
// calls StopAndJoin in its own destructor.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/records/RHData.h"
#include "foundation/tasks/Task.h"
#include "platform/runtime/PlatformRt.h"
#include "rulecommon/engine/RunEnd.h"

class CellDataOneSet;
class serialize_utf8;
class WorkerLoop;

class VARNEL_INTERFACE iEngine {
public:
    static constexpr std::chrono::milliseconds kMasterPeriod{100};
    static constexpr int kAdjustCycles = 50;

    // The master runs between its cycles; the argument is the cycle counter.
    using MasterPause = std::function<void(int cycle)>;

    // `pools`: the service instance whose pools run the tasks and which reports the processor
    // count (the worker limit); null means this module's instance.
    explicit iEngine(iTivolkProxy* pools = nullptr);
    iEngine(const iEngine&) = delete;
    iEngine& operator=(const iEngine&) = delete;

    // Per mille: produced * 1000 / limit while produced is below limit, else 1000.
    virtual int GetProgress();
    virtual int GetProduced();
    virtual void SetProduced(int n);
    virtual int GetLimit();
    virtual void SetLimit(int n);
    virtual int GetWanted();
    // wanted = n, finished cleared, limit = 2n: the engine can run again (its worker loop, when
    // it has one, begins a new run).
    virtual void SetWanted(int n);
    // Loads the rule's settings from its "RULE" node.
    virtual bool Init(serialize_utf8* rule) = 0;
    // Writes the results (the shell's core queue passes a null block).
    virtual void Output(std::wstring title, std::string sampleKey, CellDataOneSet* block) = 0;
    // The difficulty score of one problem's text.
    virtual int GetWeight(std::wstring text) = 0;
    // Every 50 master cycles, under the run data's lock: a target above the wanted count falls
    // by one while fewer are produced, else the run is finished; a target at or below the
    // wanted count finishes the run once it is produced.
    virtual void AdjustLimit();
    // A worker's generation loop: until the run data says finished or stopped, then it sets
    // finished. The engine cores run the one loop of WorkerLoop.h with their step.
    virtual void _StartRunning() = 0;
    // Sets stopped and finished in the run data.
    virtual void Stop();

    // Starts the master on the shared pool and returns at once.
    void Start();
    // The master procedure (runs as m_Task).
    void MasterProc();

    // Stops the run (Stop) and the master, and waits for the master, which ends its workers
    // first; every wait is bounded by the stop wait. True when everything has ended; false
    // when a thread is still running in the engine (reported in the log).
    bool StopAndJoin();

    // The one way to destroy an engine (factories call it from DestroyEngine): StopAndJoin, then
    // delete; an engine still running after that is abandoned instead, and reported. Null is
    // ignored.
    static void Destroy(iEngine* engine);

    // How the last run ended (WorkerLoop::End); RunEnd::kOpen for an engine without a worker
    // loop.
    RunEnd GetRunEnd() const;

    // Replaces the wait between master cycles (tests).
    void SetMasterPause(MasterPause pause) { m_masterPause = std::move(pause); }

    // Runs MasterProc. Its stop wait (SetStopWait) is also that of the workers the master
    // starts.
    Task<iEngine> m_Task;

protected:
    // Ends a master that is still busy and frees the workers it let go of (each waited for
    // until its pool lets go of it). Derived engines are destroyed through Destroy, which has
    // ended the run before any destructor begins.
    virtual ~iEngine();

    RHData* m_pRunData = nullptr;   // owned by the derived engine
    WorkerLoop* m_pLoop = nullptr;  // owned by the derived engine; null when it has none
    int m_nMaxWorkers = 0;          // the worker limit: the processor count unless set

private:
    class WorkerTask;
    void StopRun();

    iTivolkProxy* m_pPools = nullptr;
    MasterPause m_masterPause;
    // Notified as each worker ends: the master's wait ends when the last one has (a member,
    // as abandoned workers may end after the master).
    TaskEndSignal m_workerEnded;
    // Workers that outlived the master's stop wait: a pool thread may still run them in this
    // engine, which is therefore never deleted by Destroy.
    std::mutex m_abandonedMutex;
    std::vector<std::unique_ptr<WorkerTask>> m_abandoned;
};
