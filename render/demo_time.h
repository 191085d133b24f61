// DemoTime: the one number all motion is a function of, the milliseconds since the music
// started minus 300. Written once per frame by the main loop (timeline/clock.h) before
// the scene script runs, and read by the effects; constant during a frame.
#pragma once
#include <cstdint>

extern int32_t DemoTime;
