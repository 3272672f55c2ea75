#pragma once
// A unit of work that the service library's worker pools run: the pool calls Execute on a
// worker thread and Stop to ask a running task to end. Execute should not throw; a pool
// catches and logs what it throws all the same.
#include "platform/runtime/PlatformRt.h"

class VARNEL_INTERFACE iTask {
public:
    virtual void Wait() = 0;
    virtual void Stop() = 0;
    virtual void StopAndWait() = 0;
    virtual int CanContinue() = 0;
    virtual int IsStopRequested() = 0;
    virtual int IsBusy() = 0;
    virtual int IsDone() = 0;
    virtual void Execute() = 0;
    // Called by the pool once it holds the task no more (after Execute has returned): from
    // then on the pool never touches the task, so its owner may free it.
    virtual void Released() {}
    // Called instead of Execute and Released, before RunTask returns, when no pool can take
    // the task (the process is exiting): the start ends as a run that failed, and the pool
    // holds the task no more.
    virtual void Refused() { Released(); }

protected:
    virtual ~iTask() = default;
};
