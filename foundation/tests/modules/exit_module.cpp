// A module for the exit test (test_exit.cpp): it holds the service library as every module
// does (its own binding, a message binding, a task, a pending delayed post) and, while the
// process exits, uses the bus and the pools once more from its static destructors.
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "ThreadCount.h"
#include "foundation/bindings/Msg.h"
#include "foundation/bindings/TivolkBinding.h"
#include "foundation/dirs/ProgramDir.h"
#include "foundation/tasks/Task.h"

namespace {

constexpr unsigned int kId = 0x88120;

// Subscribed while the module lives; its binding unsubscribes after the module has released
// its instance (it was made before the binding's own static objects).
class Listener {
public:
    static constexpr const char* kMsgClassName = "Listener";
    intptr_t OnMessage(uintptr_t, intptr_t, int&) { return 1; }
    void Work() {}
    Msg<Listener> msg;
};
Listener g_listener;

// Tells whether the bus this module subscribed to has ended (another module released its
// instance): the bus Resets every handler when it ends.
class Sentinel final : public iMsg {
public:
    intptr_t Run(unsigned int, uintptr_t, intptr_t, int&) override { return 0; }
    void Reset() override { ended = true; }
    std::atomic<bool> ended{false};
};
Sentinel g_sentinel;

// Made at the module's start, so destroyed before the module releases its instance, but
// after other modules may have released theirs and with them the bus and the pools. Once
// they are gone, each use that would make them anew answers as failed and starts no thread.
class Tail {
public:
    ~Tail() {
        iTivolkProxy* service = GetTivolkPtr();
        if (!service)
            return;
        const bool busEnded = g_sentinel.ended.load();
        const int before = ThreadCount();
        Listener listener;
        const bool subscribed = service->Subscribe(kId + 1, &listener.msg);
        service->PostDelayed(kId, 1, 0, 60000);
        Task<Listener> task(service);
        const bool started = task.StartL(&listener, &Listener::Work);
        if (started)
            task.Wait();
        if (subscribed)
            service->Unsubscribe(kId + 1, &listener.msg);
        const int after = ThreadCount();
        if (busEnded && (subscribed || started || after > before)) {
            std::fprintf(stderr,
                         "the bus or a pool was made anew during exit (subscribed %d, started "
                         "%d, threads %d, then %d)\n",
                         subscribed, started, before, after);
            std::fflush(stderr);
            _exit(4);
        }
    }
};

}  // namespace

// Points the module at the program folder and puts the service library to work.
extern "C" __attribute__((visibility("default"))) int ExitModuleStart(const char* programDir) {
    SetProgramDir(programDir);
    iTivolkProxy* service = GetTivolkPtr();
    if (!service)
        return 1;
    static Tail tail;
    if (!service->Subscribe(kId + 2, &g_sentinel))
        return 4;
    g_listener.msg.Subscribe(&g_listener, kId, &Listener::OnMessage);
    if (service->Dispatch(kId, 0, 0) != 1)
        return 2;
    Task<Listener> task(service);
    if (!task.StartL(&g_listener, &Listener::Work))
        return 3;
    task.Wait();
    service->PostDelayed(kId, 0, 0, 60000);  // still pending when the process exits
    return 0;
}
