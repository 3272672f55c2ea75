#pragma once
// The program's pseudo-random generator: the classic per-thread linear congruential
// generator (multiplier 214013, increment 2531011) whose results are bits 16..30 of the
// state, so every draw lies in 0..CRT_RAND_MAX. Each thread has its own state, seeded on
// the thread's first draw from the state's address and the millisecond clock; crt_srand
// reseeds the calling thread's generator. One copy exists per process.
#include "platform/runtime/PlatformRt.h"

#define CRT_RAND_MAX 32767

extern "C" {
PLATFORM_RT_API int crt_rand(void);
PLATFORM_RT_API void crt_srand(unsigned int seed);
}
