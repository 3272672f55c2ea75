#pragma once
// The core queue: the process's one queue of generation answers, owned by the shell. The
// service messages post each accepted answer text; one worker thread takes the texts one at a
// time, oldest first, lets the rule that the answer names create its engine, runs the engine to
// its end, has it output the problem set (the engine sends MSG_SUBJECTS_READY), has the rule
// destroy it, and posts MSG_GENERATION_DONE to arrive doneDelay (800 ms) later. When an
// engine is gone, the memory its run freed is given back to the system (a long search leaves
// much of it in the allocator's free lists otherwise). With nothing queued the worker waits
// for the next post or the stop, either of which wakes it at once.
//
// An answer comes from the network: before anything is stored or an engine is made, the root
// must hold "FRAME_HEAD" and "RULE" with "RH" and "CORE"; the head must load; its rule id must
// name a rule of the rules map (FindRule); its wanted count ("TA") must be one a generation
// may ask for (RHData::IsWantedAllowed); and the value of "CORE" must be that rule's core type
// (ExpectedCoreType). A refused answer changes nothing and is logged; the worker goes on with
// the next text.
//
// The running engine: the user interface reads its progress and stops it while the worker may
// be about to destroy it, so the engine is reached only through the queue. Progress,
// StopCurrent and WithCurrentEngine run under the queue's engine lock; the worker publishes
// the engine under that lock after it is made and clears it under the lock before the rule
// destroys it. The worker never holds the lock while it calls the engine, so an engine's
// output may wait for the UI thread. A stop asked for while an answer is being handled but
// before its engine exists reaches the engine as soon as it is made.
//
// Threads: Post from any thread (the service client's work thread); IsBusy, Handled, Waiting,
// Progress, StopCurrent and WithCurrentEngine from any thread (the UI's); Stop and the
// destructor on the owner's thread. The worker's state is shared with the worker thread, so a
// worker abandoned after the stop wait touches nothing of a destroyed queue.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/tasks/ThreadHelper.h"
#include "rulecommon/engine/RuleIds.h"

class iEngine;

struct CoreQueueOptions {
    // MSG_GENERATION_DONE arrives this long after an output.
    std::chrono::milliseconds doneDelay{800};
    // Posts MSG_GENERATION_DONE to arrive after the delay; empty: the bus's delayed post.
    std::function<void(std::chrono::milliseconds delay)> postDone;
    // After each engine run, once the engine is destroyed: gives freed memory back to the
    // system; empty: glibc's malloc_trim.
    std::function<void()> releaseMemory;
    // How long Stop waits for the worker.
    std::chrono::milliseconds stopWait{ThreadHelper::kStopWait};
};

// The core type ("CORE" value) of each rule's rule texts; 0 for an id that has none.
int ExpectedCoreType(RuleGUIId id);

class CoreQueue {
public:
    using Options = CoreQueueOptions;

    // Starts the worker at once.
    explicit CoreQueue(Options options = Options());
    ~CoreQueue();  // Stop
    CoreQueue(const CoreQueue&) = delete;
    CoreQueue& operator=(const CoreQueue&) = delete;

    // Appends a copy of an answer text (UTF-8 node-tree text) and wakes the worker. Ignored
    // once the queue is stopping.
    void Post(std::string text);

    // True while an answer is being handled.
    bool IsBusy() const;
    // Answers whose handling has ended, whatever came of them (a set, none, no engine, a
    // refused answer); the set of an answer that output one has reached its receivers before
    // the answer counts.
    uint64_t Handled() const;
    // Texts waiting to be handled.
    size_t Waiting() const;

    // The running engine's progress (per mille); -1 when no engine runs.
    int Progress() const;
    // Stops the running engine (its output then holds what was made so far), or the engine of
    // the answer being handled as soon as it exists. False when no answer is being handled;
    // an answer's handling ends when its engine is destroyed, before MSG_GENERATION_DONE is
    // posted.
    bool StopCurrent();
    // Runs fn(engine) under the engine lock when an engine runs; false when none does. fn
    // must be short and must not wait for the core queue's worker.
    bool WithCurrentEngine(const std::function<void(iEngine&)>& fn) const;

    // The end of the queue: stops the running engine, drops the waiting texts and waits up to
    // the stop wait for the worker; a worker that has not ended by then is abandoned (logged).
    // While it waits it calls pump, when given, every few milliseconds: the caller on the UI
    // thread lets an engine's synchronous output through. Later calls do nothing.
    void Stop(const std::function<void()>& pump = {});

    // Handles one answer text on the calling thread, as the worker does; true when an engine
    // ran and output its set. (The worker's step; tests call it directly.)
    bool RunAnswer(const std::string& text);

private:
    struct State;
    std::shared_ptr<State> state_;
    ThreadHelper worker_;
    bool stopped_ = false;
};
