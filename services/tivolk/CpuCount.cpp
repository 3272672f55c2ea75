/*
 * Counts the processors in the calling thread's affinity mask, falls back to the online count and
 * then to 1, and keeps the first answer.
 */
#include "services/tivolk/CpuCount.h"

#include <sched.h>
#include <unistd.h>

namespace tivolk {

int CachedCpuCount() {
    static const int count = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof(set), &set) == 0) {
            int n = CPU_COUNT(&set);
            if (n > 0)
                return n;
        }
        long n = sysconf(_SC_NPROCESSORS_ONLN);
        return n > 0 ? static_cast<int>(n) : 1;
    }();
    return count;
}

}  // namespace tivolk
