// The demo clock: the tick base and the per-frame difference to it.
#include "timeline/clock.h"

#include "platform/ticks.h"

namespace {
struct ClockState {
  uint32_t tickBase;
  uint32_t demoClock;  // ticks since the base, 32-bit wrap-around
} Clock;
}  // namespace

void TakeTickBase() { Clock.tickBase = TickCount(); }

void UpdateClock() { Clock.demoClock = TickCount() - Clock.tickBase; }

int32_t DemoClock() { return static_cast<int32_t>(Clock.demoClock); }
