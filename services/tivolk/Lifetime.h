#pragma once
// Teardown of the library's process-wide objects, run when any instance is released.

namespace tivolk {

void DestroyPools();  // the wide pool, then the shared pool
void DestroyBus();    // poller stopped, handlers reset, records freed

}  // namespace tivolk
