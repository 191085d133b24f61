// Threads in the audio worklet: there are none. The player's streaming passes run from the
// worklet's render callback instead (sound_worklet.cpp), at the thread's 20 ms pace.
#include "platform/thread.h"

PlatformThread* StartThread(void (*)(void*), void*) { return nullptr; }

bool JoinThread(PlatformThread* thread, uint32_t) { return thread == nullptr; }

// Nothing runs beside the caller, so there is nothing to wait for.
void SleepMilliseconds(uint32_t) {}
