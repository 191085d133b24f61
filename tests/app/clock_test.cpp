// The demo clock: tick differences in 32-bit wrap-around arithmetic.
#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "timeline/clock.h"

// Sets the headless tick counter by hand around TakeTickBase and UpdateClock, so each expected
// clock value follows from chosen ticks, not real time.
TEST(DemoClock, IsTheTickDifferenceAcrossACounterWrap) {
  struct Case {
    uint32_t base, now;
    int32_t clock;
  };
  // The third row wraps: 0x100 - 0xFFFFFF00 is 512 modulo 2^32.
  const Case cases[] = {
      {1000, 1000, 0},
      {1000, 194000, 193000},
      {0xFFFFFF00u, 0x00000100u, 512},
      {0xFFFFFFFFu, 0, 1},
      {0x7FFFFFF0u, 0x80000010u, 32},
  };
  for (const Case& c : cases) {
    HeadlessReset();
    Headless.ticks = c.base;
    TakeTickBase();
    Headless.ticks = c.now;
    UpdateClock();
    EXPECT_EQ(DemoClock(), c.clock) << c.base << " to " << c.now;
  }
}

TEST(DemoClock, IsZeroBeforeTheFirstUpdateAndChangesOnlyOnUpdate) {
  HeadlessReset();
  EXPECT_EQ(DemoClock(), 0);
  Headless.ticks = 5000;
  TakeTickBase();
  Headless.ticks = 5250;
  EXPECT_EQ(DemoClock(), 0);
  UpdateClock();
  // Without another update this tick must not show: 5250 - 5000 = 250 stays.
  Headless.ticks = 9999;
  EXPECT_EQ(DemoClock(), 250);
}
