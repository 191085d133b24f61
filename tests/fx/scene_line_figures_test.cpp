// Line figures: the star burst's doubled spokes at time 0, the sweep hand's corner points
// and its long hand, and clipping at the image edges.
#include <gtest/gtest.h>

#include <vector>

#include "display/frame.h"
#include "fx/line_figures.h"
#include "timeline/clock.h"

namespace {

struct Canvas {
  std::vector<uint8_t> px = std::vector<uint8_t>(kCanvasBytes, 0);
  uint8_t At(int x, int y) const { return px[y * kCanvasWidth + x]; }
};

TEST(SceneLineFigures, StarBurstAtTimeZeroDrawsEveryDirectionTwice) {
  struct Probe {
    int32_t time;
    int x, y;
    int expected;
  };
  // The right spoke (s = 0) runs along row 140 to the clipped end at column 638, and the
  // s = 180 spoke along row 140 to column 0; at time 0 each is drawn by both families.
  const Probe probes[] = {
      {0, 500, 140, 254}, {0, 637, 140, 254}, {0, 100, 140, 254}, {0, 1, 140, 254},
      {0, 500, 141, 0},   {0, 638, 140, 0},   {0, 639, 140, 0},
      // A second later the two families have parted by about 20 degrees.
      {1000, 600, 140, 0},
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.time << " @" << p.x << "," << p.y);
    DemoTime = p.time;
    Canvas c;
    DrawStarBurst(c.px.data());
    EXPECT_EQ(c.At(p.x, p.y), p.expected);
  }
}

TEST(SceneLineFigures, StarBurstSpokesTurnBothWays) {
  DemoTime = 1000;  // 10 degrees each way: the s = 0 spokes end near y = 140 -+ 70
  Canvas c;
  DrawStarBurst(c.px.data());
  int above = 0, below = 0;
  for (int x = 600; x < 630; ++x)
    for (int y = 0; y < kCanvasHeight; ++y) (y < 140 ? above : below) += c.At(x, y) > 0;
  EXPECT_GT(above, 0);
  EXPECT_GT(below, 0);
}

TEST(SceneLineFigures, SweepHandPointsAtTimeZero) {
  const SweepHandPoints p = ComputeSweepHand(0);
  const double expected[6][2] = {{565, 88}, {565, 33}, {455, 33}, {455, 88}, {510, 1088}, {510, 143}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_DOUBLE_EQ(p.x[i], expected[i][0]) << "P" << i;
    EXPECT_DOUBLE_EQ(p.y[i], expected[i][1]) << "P" << i;
  }
}

TEST(SceneLineFigures, SweepHandLongHandRunsDownToTheBottomEdge) {
  DemoTime = 0;
  Canvas c;
  DrawSweepHand(c.px.data());
  for (int y = 150; y < 278; ++y) {
    EXPECT_EQ(c.At(510, y), 127) << y;
    EXPECT_EQ(c.At(511, y), 0) << y;
  }
  EXPECT_EQ(c.At(510, 278), 0);  // the clipped end point is not drawn
  // The wire diameter P0-P3 along row 88.
  EXPECT_EQ(c.At(500, 88) >= 127, true);
  // Nothing wraps: the rows below the hand's end on other columns stay dark.
  EXPECT_EQ(c.At(100, 279), 0);
}

TEST(SceneLineFigures, SweepHandTurnsOnceEvery2PiTimes1500Ms) {
  const SweepHandPoints quarter = ComputeSweepHand(2356);  // about pi/2 radians
  // u is now about (0, 1): P0 lies below the centre.
  EXPECT_NEAR(quarter.x[0], 510.0, 0.2);
  EXPECT_NEAR(quarter.y[0], 143.0, 0.2);
}

}  // namespace
