#pragma once
// Teardown of the library's process-wide objects, run when any instance is released. Each is
// made anew, empty, at its next use, except once the process is exiting. Both waits are
// bounded (see WorkerPool and EventBus).

namespace tivolk {

void DestroyPools();  // the wide pool, then the shared pool: running tasks stopped and waited for
void DestroyBus();    // poller stopped, every subscription Reset and dropped, delayed posts dropped

// Nothing starts a thread while the process exits: once exit has begun, an operation that
// would make a pool or the bus anew answers as if it failed (see WorkerPool.h, EventBus.h).
// Exit is noticed by a hook run at exit; WatchForExit registers it, at the library's load and
// at each "NewInstance", so that it runs before the static destructors of every module that
// holds an instance (exit runs its hooks in the reverse order of their registration).
bool Exiting();
void WatchForExit();

}  // namespace tivolk
