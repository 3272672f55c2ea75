#pragma once
// Millisecond clock of the program: CLOCK_MONOTONIC, 64 bits, never wraps.
#include <cstdint>

namespace plat {

uint64_t TickMs();

// Milliseconds elapsed since an earlier TickMs() value.
inline uint64_t ElapsedMs(uint64_t since) {
    return TickMs() - since;
}

}  // namespace plat
