#pragma once
// Teardown of the library's process-wide objects, run when any instance is released. Each is
// made anew, empty, at its next use. Both waits are bounded (see WorkerPool and EventBus).

namespace tivolk {

void DestroyPools();  // the wide pool, then the shared pool: running tasks stopped and waited for
void DestroyBus();    // poller stopped, every subscription Reset and dropped, delayed posts dropped

}  // namespace tivolk
