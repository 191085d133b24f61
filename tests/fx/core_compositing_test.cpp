// Whole-buffer compositing: cross-fades, adding and subtracting, credits stamp, border clear.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/compositing.h"
#include "fx/scene_state.h"

namespace {

using Buffer = std::vector<uint8_t>;

// The seed alone decides the bytes, so a failing index shows the same values on every run.
Buffer Random(unsigned seed) {
  Buffer b(kCanvasBytes);
  std::mt19937 rng(seed);
  for (auto& v : b) v = static_cast<uint8_t>(rng());
  return b;
}

TEST(CrossfadeBuffers, WeightsClampAndMixRoundsDown) {
  const Buffer a = Random(1), b = Random(2);
  Buffer mean(kCanvasBytes);
  // Weight 128 is half of 256, so the mix must equal the plain mean rounded down: 3 and 4 give 3.
  // The sum is an int, so 255 + 255 halves to 255 without wrapping.
  for (int i = 0; i < kCanvasBytes; ++i) mean[i] = static_cast<uint8_t>((a[i] + b[i]) / 2);
  const struct {
    int weight;
    const Buffer* expected;
  } cases[] = {{-5, &a}, {0, &a}, {128, &mean}, {256, &b}, {300, &b}};
  for (const auto& c : cases) {
    Buffer target(kCanvasBytes);
    CrossfadeBuffers(c.weight, a.data(), b.data(), target.data());
    EXPECT_EQ(target, *c.expected) << c.weight;
    // In place, over either source.
    Buffer first = a, second = b;
    // The target doubles as a source here, so each case works on fresh copies and leaves a and b
    // intact for the next weight.
    CrossfadeBuffers(c.weight, first.data(), b.data(), first.data());
    CrossfadeBuffers(c.weight, a.data(), second.data(), second.data());
    EXPECT_EQ(first, *c.expected) << c.weight;
    EXPECT_EQ(second, *c.expected) << c.weight;
  }
}

TEST(Compositing, AddSaturatesAndZeroImageChangesNothing) {
  Buffer target = Random(3), image(kCanvasBytes, 0);
  const Buffer before = target;
  AddImage(target.data(), image.data());
  EXPECT_EQ(target, before);
  image = Random(4);
  AddImage(target.data(), image.data());
  for (int i = 0; i < kCanvasBytes; ++i)
    ASSERT_EQ(target[i], std::min(255, before[i] + image[i])) << i;
}

TEST(Compositing, SubtractLogoOnlyOnRows90To199) {
  Buffer target = Random(5);
  const Buffer logo = Random(6), before = target;
  SubtractLogo(target.data(), logo.data());
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      int i = y * kCanvasWidth + x;
      // The logo is read at the canvas index itself, not from its own first row. A pixel of 50
      // under a logo value of 70 stops at 0.
      int expected = y >= 90 && y < 200 ? std::max(0, before[i] - logo[i]) : before[i];
      ASSERT_EQ(target[i], expected) << y << " " << x;
    }
}

TEST(Compositing, CreditsPictureLandsOnColumns290To639Rows41To237) {
  Buffer picture(kCreditsPictureBytes);
  // Values run 1..200 and are never 0, so each covered pixel must change. A row is 350 bytes, not
  // a multiple of 200, so neighbouring rows differ and a wrong row step would show.
  for (int i = 0; i < kCreditsPictureBytes; ++i) picture[i] = static_cast<uint8_t>(1 + i % 200);
  Scene.creditsPicture = picture.data();
  Buffer target(kCanvasBytes, 100);
  AddCreditsPicture(target.data());
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      bool inside = y >= 41 && y <= 237 && x >= 290;
      // Picture values above 155 saturate on the background of 100. The last index read is 196 *
      // 350 + 349 = 68,949.
      int expected = inside ? std::min(255, 100 + picture[(y - 41) * 350 + x - 290]) : 100;
      ASSERT_EQ(target[y * kCanvasWidth + x], expected) << y << " " << x;
    }
}

TEST(Compositing, BorderClearTouchesOnlyTheOutermostPixels) {
  Buffer target(kCanvasBytes, 77);
  ClearCanvasBorder(target.data());
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      bool border = y == 0 || y == 279 || x == 0 || x == 639;
      ASSERT_EQ(target[y * kCanvasWidth + x], border ? 0 : 77) << y << " " << x;
    }
}

}  // namespace
