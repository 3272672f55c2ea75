#pragma once
// A unit of work that the service library's worker pools run: the pool calls Execute on a
// worker thread and Stop to ask a running task to end.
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

protected:
    virtual ~iTask() = default;
};
