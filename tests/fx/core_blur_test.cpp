// Box blurs against the window rule evaluated directly, window by window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/blur.h"
#include "timeline/clock.h"

namespace {

// Output i of a line: the clamped sum over i - r + 1 .. i + r, scaled by 65536 / (2r).
uint8_t WindowAt(const uint8_t* p, int n, int stride, int r, int i) {
  int64_t sum = 0;
  for (int64_t k = int64_t{i} - r + 1; k <= int64_t{i} + r; ++k)
    sum += p[std::clamp<int64_t>(k, 0, n - 1) * stride];
  return static_cast<uint8_t>((sum * (65536 / (2 * int64_t{r}))) >> 16);
}

std::vector<uint8_t> RandomImage(unsigned seed) {
  std::vector<uint8_t> image(kCanvasBytes);
  std::mt19937 rng(seed);
  for (auto& b : image) b = static_cast<uint8_t>(rng());
  return image;
}

// Rows and columns sampled so that the radii in the thousands stay cheap to check.
const int kRows[] = {0, 1, 137, 278, 279};
const int kColumns[] = {0, 1, 320, 638, 639};

TEST(BoxBlur, RowsAndColumnsFollowTheWindowRuleForAnyRadius) {
  const auto source = RandomImage(7);
  std::vector<uint8_t> target(kCanvasBytes);
  // 128 and 129: the last radius whose sums fit 16 bits, and the first that does not.
  for (int r : {1, 2, 3, 17, 100, 127, 128, 129, 279, 280, 281, 637, 638, 639, 640, 641, 4000, 9166}) {
    SCOPED_TRACE(r);
    BlurRows(r, source.data(), target.data());
    for (int y : kRows)
      for (int x = 0; x < kCanvasWidth; ++x)
        ASSERT_EQ(target[y * kCanvasWidth + x],
                  WindowAt(source.data() + y * kCanvasWidth, kCanvasWidth, 1, r, x))
            << "row " << y << " column " << x;
    BlurColumns(r, source.data(), target.data());
    for (int x : kColumns)
      for (int y = 0; y < kCanvasHeight; ++y)
        ASSERT_EQ(target[y * kCanvasWidth + x],
                  WindowAt(source.data() + x, kCanvasHeight, kCanvasWidth, r, y))
            << "column " << x << " row " << y;
  }
}

TEST(BoxBlur, RadiusBelowOneCopiesExactly) {
  const auto source = RandomImage(3);
  for (int r : {0, -1, -9000}) {
    std::vector<uint8_t> rows(kCanvasBytes, 1), columns(kCanvasBytes, 1);
    BlurRows(r, source.data(), rows.data());
    BlurColumns(r, source.data(), columns.data());
    EXPECT_EQ(rows, source) << r;
    EXPECT_EQ(columns, source) << r;
  }
}

TEST(BoxBlur, ConstantWhiteLosesOneToTheTruncatedScale) {
  // r = 128 and 129: window sums of 65,280 and 65,790, at and past the 16-bit range.
  for (auto [r, out] : {std::pair{3, 254}, {128, 255}, {129, 254}}) {
    std::vector<uint8_t> source(kCanvasBytes, 255), target(kCanvasBytes);
    BlurRows(r, source.data(), target.data());
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [out](uint8_t v) { return v == out; })) << r;
    BlurColumns(r, source.data(), target.data());
    EXPECT_TRUE(std::all_of(target.begin(), target.end(), [out](uint8_t v) { return v == out; })) << r;
  }
}

TEST(BoxBlur, BrightPixelAtColumnZeroCountsOncePerClampedPosition) {
  std::vector<uint8_t> source(kCanvasBytes, 0), target(kCanvasBytes);
  source[0] = 240;
  const int r = 4;  // f = 8192: each counted copy of 240 adds 30
  BlurRows(r, source.data(), target.data());
  const uint8_t expected[] = {120, 90, 60, 30, 0, 0};
  for (int x = 0; x < 6; ++x) EXPECT_EQ(target[x], expected[x]) << x;
  EXPECT_EQ(target[kCanvasWidth], 0);
}

TEST(WobbleBlur, RadiusNeverFallsBelowOne) {
  const auto source = RandomImage(11);
  std::vector<uint8_t> target(kCanvasBytes);
  DemoTime = 19000;
  for (int amplitude : {0, -3}) {
    WobbleBlur(amplitude, source.data(), target.data());
    for (int y : kRows)
      for (int x = 0; x < kCanvasWidth; ++x) {
        const uint8_t* row = source.data() + y * kCanvasWidth;
        ASSERT_EQ(target[y * kCanvasWidth + x], (row[x] + row[std::min(x + 1, 639)]) / 2)
            << amplitude << " " << y << " " << x;
      }
  }
}

TEST(WobbleBlur, RowRadiusFollowsBothWaves) {
  const auto source = RandomImage(5);
  std::vector<uint8_t> target(kCanvasBytes);
  // At DemoTime 0 both waves start at row 0: radius = A * (1 + sin 0 + cos 0) = 2A.
  DemoTime = 0;
  WobbleBlur(10, source.data(), target.data());
  for (int x = 0; x < kCanvasWidth; ++x)
    ASSERT_EQ(target[x], WindowAt(source.data(), kCanvasWidth, 1, 20, x)) << x;
  // At DemoTime 2000 (t1 = 100, t2 = 74), row 0 has 1 + sin(8.7719) + cos(4.3275) = 1.2320,
  // so amplitude 61 gives radius 75.
  DemoTime = 2000;
  WobbleBlur(61, source.data(), target.data());
  for (int x = 0; x < kCanvasWidth; ++x)
    ASSERT_EQ(target[x], WindowAt(source.data(), kCanvasWidth, 1, 75, x)) << x;
}

}  // namespace
