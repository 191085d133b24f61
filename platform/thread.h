// Platform threads for the sound stream: started at raised priority, woken by sleeps,
// ended with a bounded wait.
#pragma once
#include <cstdint>

struct PlatformThread;  // opaque

// Starts entry(argument) at once on a new thread at raised priority (as high as the
// system grants; when it grants nothing the thread runs at normal priority). Null when
// no thread can be created.
PlatformThread* StartThread(void (*entry)(void* argument), void* argument);
// Waits at most timeoutMs for the thread to end. True when it ended; false when it is
// still running, in which case it is left to run on by itself. Either way the handle
// is released and must not be used again. Null returns true at once.
bool JoinThread(PlatformThread* thread, uint32_t timeoutMs);
// Suspends the calling thread for about `ms` milliseconds.
void SleepMilliseconds(uint32_t ms);
