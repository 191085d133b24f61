// Pre-scaled stamps give exactly the pixels of the sprite calls they stand for, clipped at
// every edge, for every size up to the largest dot; subtracted outside a coverage mask, both
// leave exactly the covered pixels as they were.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/sprite_stamp.h"
#include "render/coverage.h"
#include "render/radial_maps.h"
#include "render/scene_assets.h"
#include "render/sprites.h"

namespace {

TEST(SceneSpriteStamp, MatchesTheSpriteCallsOnRandomPlacements) {
  BuildRadialMaps(Assets.maps);
  static uint8_t storage[kStampMaxEdge * kStampMaxEdge];
  SpriteStamp stamp;
  std::mt19937 rng(7);
  std::vector<uint8_t> background(kCanvasBytes);
  for (uint8_t& b : background) b = static_cast<uint8_t>(rng());
  std::mt19937_64 maskRng(11);
  static CoverageMask mask;
  for (int trial = 0; trial < 300; ++trial) {
    const int32_t size = trial < 4 ? trial : static_cast<int32_t>(rng() % 466);
    const uint8_t intensity = static_cast<uint8_t>(trial % 50 == 0 ? 0 : rng());
    const uint8_t* map = Assets.maps[1 + rng() % 4];
    int32_t x = static_cast<int32_t>(rng() % 1100) - 230;
    int32_t y = static_cast<int32_t>(rng() % 760) - 240;
    if (trial % 37 == 5) x = trial % 2 ? INT32_MAX : INT32_MIN;  // projected near the viewer
    if (trial % 41 == 7) y = trial % 2 ? INT32_MAX : INT32_MIN;
    const bool add = rng() % 2;
    SCOPED_TRACE(testing::Message() << "size " << size << " at " << x << "," << y << (add ? " add" : " sub"));
    ASSERT_TRUE(StampFits(size));
    const bool padded = rng() % 2;
    ASSERT_LE(StampBytes(size, padded), kStampMaxEdge * kStampMaxEdge);
    BuildSpriteStamp(stamp, storage, size, intensity, map, padded);
    std::vector<uint8_t> stamped = background, drawn = background;
    (add ? StampAdd : StampSub)(stamp, x, y, stamped.data());
    (add ? DrawSpriteAdd : DrawSpriteSub)(x, y, size, intensity, map, drawn.data());
    ASSERT_EQ(stamped, drawn);
    if (add) continue;
    // Rows wholly clear, wholly covered and of random bits, so runs of every length occur.
    for (auto& row : mask.rows)
      for (uint64_t& word : row) {
        const uint64_t kind = maskRng() % 4;
        word = kind == 0 ? 0 : kind == 1 ? ~uint64_t{0} : kind == 2 ? maskRng() : maskRng() & maskRng();
      }
    std::vector<uint8_t> plain = drawn;
    for (int32_t py = 0; py < kCanvasHeight; ++py)
      for (int32_t px = 0; px < kCanvasWidth; ++px)
        if (IsCovered(mask, px, py)) plain[py * kCanvasWidth + px] = background[py * kCanvasWidth + px];
    std::vector<uint8_t> outsideStamp = background, outsideSprite = background;
    StampSubOutside(stamp, x, y, mask, outsideStamp.data());
    DrawSpriteSubOutside(x, y, size, intensity, map, mask, outsideSprite.data());
    ASSERT_EQ(outsideStamp, plain);
    ASSERT_EQ(outsideSprite, plain);
  }
  EXPECT_FALSE(StampFits(466));
}

}  // namespace
