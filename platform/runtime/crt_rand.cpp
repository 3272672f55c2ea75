/*
 * Steps a 32-bit state held per thread, so no lock is needed; crt_srand sets the flag that
 * crt_rand tests, which keeps a seed given before the first draw from being replaced.
 */
#include "platform/runtime/crt_rand.h"

#include <cstdint>
#include <ctime>

namespace {

struct RandState {
    bool seeded = false;
    uint32_t value = 1;
};

thread_local RandState t_state;

uint32_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(ts.tv_sec * 1000ull +
                                 static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}

}  // namespace

extern "C" int crt_rand(void) {
    RandState& s = t_state;
    if (!s.seeded) {
        s.seeded = true;
        s.value = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&s)) + MonotonicMs();
    }
    // From seed 1 the state becomes 2745024, whose upper half, 41, is the draw.
    s.value = s.value * 214013u + 2531011u;
    return static_cast<int>((s.value >> 16) & 0x7FFF);
}

extern "C" void crt_srand(unsigned int seed) {
    t_state.seeded = true;
    t_state.value = seed;
}
