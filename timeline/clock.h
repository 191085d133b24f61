// The demo clock: all motion is a function of DemoTime, the milliseconds since the music
// started minus 300. Main thread only; constant during a frame.
#pragma once
#include <cstdint>

#include "render/demo_time.h"  // DemoTime itself

// Reads the tick counter once as the tick base; done right after the music starts.
void TakeTickBase();
// Refreshes the demo clock (tick count - tick base, 32-bit wrap-around arithmetic).
void UpdateClock();
// Milliseconds since the tick base as of the last UpdateClock (0 before the first).
int32_t DemoClock();
