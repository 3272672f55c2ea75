#pragma once

#if defined(PLATFORM_RT_BUILD)
#define PLATFORM_RT_API __attribute__((visibility("default")))
#else
#define PLATFORM_RT_API __attribute__((visibility("default")))
#endif

// Interfaces whose type information must be one across modules.
#define VARNEL_INTERFACE __attribute__((visibility("default")))
