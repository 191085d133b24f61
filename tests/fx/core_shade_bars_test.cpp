// Shade bars: their seeding from the random source and the columns they halve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "display/frame.h"
#include "fx/shade_bars.h"
#include "timeline/clock.h"

namespace {

TEST(ShadeBars, SeedTakesThreeDrawsPerBarInOrder) {
  // The generator's first draws are 30450, 9396, 11541, 24276, 19035, 18976.
  SeedShadeBars();
  EXPECT_EQ(ShadeBars.bars[0].phase, 30450.0f);
  EXPECT_EQ(ShadeBars.bars[0].period, 896.0f);  // 9396 mod 3000 + 500
  EXPECT_EQ(ShadeBars.bars[0].width, 6);        // 11541 mod 8 + 1
  EXPECT_EQ(ShadeBars.bars[1].phase, 24276.0f);
  EXPECT_EQ(ShadeBars.bars[1].period, 1535.0f);
  EXPECT_EQ(ShadeBars.bars[1].width, 1);
  for (const ShadeBar& bar : ShadeBars.bars) {
    EXPECT_GE(bar.period, 500.0f);
    EXPECT_LE(bar.period, 3499.0f);
    EXPECT_GE(bar.width, 1);
    EXPECT_LE(bar.width, 8);
  }
}

TEST(ShadeBars, HalveColumnIgnoresColumnsOffTheImage) {
  std::vector<uint8_t> buffer(kCanvasBytes, 201);
  HalveColumn(-1, buffer.data());
  HalveColumn(640, buffer.data());
  EXPECT_EQ(buffer, std::vector<uint8_t>(kCanvasBytes, 201));
  HalveColumn(5, buffer.data());
  for (int y = 0; y < kCanvasHeight; ++y) {
    EXPECT_EQ(buffer[y * kCanvasWidth + 5], 100);
    EXPECT_EQ(buffer[y * kCanvasWidth + 4], 201);
    EXPECT_EQ(buffer[y * kCanvasWidth + 6], 201);
  }
}

TEST(ShadeBars, BarAtTheRightEdgeHalvesOnlyTheColumnsThatExist) {
  // One bar at x0 = 637 (sin of the angle = 317 / 320), width 8; one narrow bar at the
  // centre that overlaps itself with a second one; the rest have no width.
  for (ShadeBar& bar : ShadeBars.bars) bar = {0.0f, 1.0f, 0};
  ShadeBars.bars[0] = {static_cast<float>(std::asin(317.0 / 320.0)), 1.0f, 8};
  ShadeBars.bars[1] = {0.0f, 1.0f, 2};  // x0 = 320 at DemoTime 0
  ShadeBars.bars[2] = {0.0f, 1.0f, 1};
  DemoTime = 0;
  std::vector<uint8_t> buffer(kCanvasBytes, 200);
  DrawShadeBars(buffer.data());
  for (int x = 0; x < kCanvasWidth; ++x) {
    int expected = x >= 637 ? 100 : x == 320 ? 50 : x == 321 ? 100 : 200;
    for (int y : {0, 140, 279}) ASSERT_EQ(buffer[y * kCanvasWidth + x], expected) << x;
  }
}

}  // namespace
