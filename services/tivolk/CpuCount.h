#pragma once

namespace tivolk {

// The number of processors this process may run on, read once and kept.
int CachedCpuCount();

}  // namespace tivolk
