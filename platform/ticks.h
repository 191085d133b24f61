// The system millisecond tick counter.
#pragma once
#include <cstdint>

// Milliseconds from an arbitrary origin; wraps around at 2^32, so differences are
// taken in unsigned 32-bit arithmetic. Callable from any thread.
uint32_t TickCount();
