// Sprites: sizes, texel placement, clipping, saturation, the per-vertex pass, and the fast
// loop against a plain per-pixel version on random inputs.
#include "render/sprites.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "draw_canvas.h"

namespace {

using Map = std::vector<uint8_t>;

// The sprite as a direct walk over the whole square with a bounds test per pixel.
void PlainSprite(int32_t x, int32_t y, int32_t size, uint8_t intensity, const uint8_t* map,
                 uint8_t* target, bool add) {
  // A size below 2 would make half zero and the step a division by zero, so this test has to come
  // first.
  if (size < 2 || intensity == 0) return;
  // An odd size is rounded down to the even one below it: size 3 gives half 1, the same 2 by 2
  // square as size 2.
  const int64_t half = size / 2;
  // Texels per pixel in 16.16 fixed point, with half the sprite spanning 128 texels. Size 256
  // gives 65536, one texel per pixel; size 2 gives 128 * 65536, so only texels 0 and 128 are read.
  const int64_t step = (128 * 65536) / half;
  for (int64_t j = 0; j < 2 * half; ++j) {
    for (int64_t i = 0; i < 2 * half; ++i) {
      // These are 64-bit, so a centre near the ends of the int32 range cannot wrap round onto the
      // canvas.
      const int64_t px = x - half + i, py = y - half + j;
      if (px < 0 || px >= kCanvasWidth || py < 0 || py >= kCanvasHeight) continue;
      // The step is rounded down, so i * step stays below 2 * 128 * 65536 and the texel column
      // below 256, without a mask.
      const int t = map[(((j * step) >> 16) & 255) * 256 + ((i * step) >> 16)];
      if (t == 0) continue;
      uint8_t& p = target[py * kCanvasWidth + px];
      // The shift divides by 256, not 255, so even full intensity loses a little: texel 255 at
      // intensity 255 changes the pixel by 254.
      const int amount = (t * intensity) >> 8;
      p = static_cast<uint8_t>(add ? std::min(p + amount, 255) : std::max(p - amount, 0));
    }
  }
}

Map RandomMap(std::mt19937& rng) {
  Map map(256 * 256);
  // At least a quarter of the texels are zero, so the case where a texel leaves its pixel alone
  // comes up in every random comparison.
  for (auto& t : map) t = static_cast<uint8_t>(rng() % 4 == 0 ? 0 : rng());
  return map;
}

TEST(Sprite, TooSmallOrDarkDrawsNothing) {
  const Map map(256 * 256, 200);
  for (auto [size, intensity] : {std::pair{0, 255}, {1, 255}, {-5, 255}, {64, 0}}) {
    GuardedCanvas canvas(50);
    DrawSpriteAdd(100, 100, size, static_cast<uint8_t>(intensity), map.data(), canvas.data());
    DrawSpriteSub(100, 100, size, static_cast<uint8_t>(intensity), map.data(), canvas.data());
    EXPECT_EQ(canvas.Pixels(), std::vector<uint8_t>(kCanvasBytes, 50)) << size;
  }
}

TEST(Sprite, SizesTwoAndThreeDrawTheSameFourTexels) {
  Map map(256 * 256, 0);
  map[0 * 256 + 0] = 11;
  map[0 * 256 + 128] = 22;
  map[128 * 256 + 0] = 33;
  map[128 * 256 + 128] = 44;
  for (int size : {2, 3}) {
    GuardedCanvas canvas;
    DrawSpriteAdd(10, 10, size, 255, map.data(), canvas.data());
    std::vector<uint8_t> expected(kCanvasBytes, 0);
    // Half is 1, so the square starts at 10 - 1 = 9 in both directions. Texel 11 at intensity 255
    // gives 2805 >> 8 = 10.
    expected[9 * kCanvasWidth + 9] = (11 * 255) >> 8;
    expected[9 * kCanvasWidth + 10] = (22 * 255) >> 8;
    expected[10 * kCanvasWidth + 9] = (33 * 255) >> 8;
    expected[10 * kCanvasWidth + 10] = (44 * 255) >> 8;
    EXPECT_EQ(canvas.Pixels(), expected) << size;
  }
}

TEST(Sprite, CentredAtOriginDrawsOnlyTheLowerRightQuarter) {
  std::mt19937 rng(7);
  const Map map = RandomMap(rng);
  GuardedCanvas canvas;
  DrawSpriteAdd(0, 0, 256, 255, map.data(), canvas.data());
  for (int y = 0; y < kCanvasHeight; ++y)
    for (int x = 0; x < kCanvasWidth; ++x) {
      // The square starts at -128, so pixel 0 shows texel 128 and pixel 127 shows texel 255, the
      // last one.
      const int t = x < 128 && y < 128 ? map[(128 + y) * 256 + 128 + x] : 0;
      ASSERT_EQ(canvas.at(x, y), (t * 255) >> 8) << x << "," << y;
    }
}

TEST(Sprite, ClipsAtRightAndBottomEdges) {
  const Map map(256 * 256, 255);
  GuardedCanvas canvas;
  // Half is 20, so the sprite covers columns 610 to 649 and rows 250 to 289, of which 639 and 279
  // are the last on the canvas.
  DrawSpriteAdd(630, 270, 40, 255, map.data(), canvas.data());
  EXPECT_TRUE(canvas.GuardsIntact());
  EXPECT_EQ(canvas.at(639, 279), 254);
  EXPECT_EQ(canvas.at(610, 250), 254);
  EXPECT_EQ(canvas.at(609, 250), 0);
  EXPECT_EQ(canvas.at(610, 249), 0);
  // Nothing spilled into the start of the next rows.
  EXPECT_EQ(canvas.at(0, 251), 0);
}

TEST(Sprite, SaturatesAndSkipsZeroTexels) {
  struct Case {
    bool add;
    uint8_t texel, pixel, intensity, expected;
  };
  // Texel 254 at intensity 255 amounts to 253, so 200 saturates to 255, 100 drops to 0 and 255 to
  // 2. In the last case 100 * 128 >> 8 = 50 is added to 10.
  const Case cases[] = {
      {true, 254, 0, 255, 253},  {true, 254, 200, 255, 255}, {true, 0, 77, 255, 77},
      {false, 254, 100, 255, 0}, {false, 254, 255, 255, 2},  {false, 0, 77, 255, 77},
      {true, 100, 10, 128, 60},
  };
  for (const Case& c : cases) {
    const Map map(256 * 256, c.texel);
    GuardedCanvas canvas(c.pixel);
    (c.add ? DrawSpriteAdd : DrawSpriteSub)(50, 50, 4, c.intensity, map.data(), canvas.data());
    EXPECT_EQ(canvas.at(49, 49), c.expected) << int(c.texel) << " " << int(c.pixel);
  }
}

TEST(Sprite, MatchesPlainVersionOnRandomInputs) {
  std::mt19937 rng(1234);
  const Map map = RandomMap(rng);
  for (int round = 0; round < 300; ++round) {
    // The centre ranges from -380 to 1019 across and -310 to 589 down, so sprites fall inside,
    // over an edge and wholly outside. Sizes 0 and 1, which draw nothing, can occur too.
    const int32_t x = static_cast<int32_t>(rng() % 1400) - 380;
    const int32_t y = static_cast<int32_t>(rng() % 900) - 310;
    const int32_t size = static_cast<int32_t>(rng() % 700);
    const auto intensity = static_cast<uint8_t>(rng());
    const bool add = rng() % 2;
    GuardedCanvas fast(static_cast<uint8_t>(rng())), plain(fast.at(0, 0));
    (add ? DrawSpriteAdd : DrawSpriteSub)(x, y, size, intensity, map.data(), fast.data());
    PlainSprite(x, y, size, intensity, map.data(), plain.data(), add);
    ASSERT_TRUE(fast.GuardsIntact());
    ASSERT_EQ(fast.Pixels(), plain.Pixels()) << x << "," << y << " size " << size;
  }
}

TEST(Sprite, OneTexelPerPixelMatchesPlainVersionAtEveryClip) {
  // Sizes 256 and 257 step one texel per pixel and go 16 columns at a time: rows clipped
  // at either edge to every width modulo 16, in both modes, at low and full intensity.
  std::mt19937 rng(77);
  const Map map = RandomMap(rng);
  // With half 128, x = -127 leaves only column 0 visible and x = 766 only columns 638 and 639.
  const int32_t xs[] = {-127, -120, -113, 0, 5, 128, 320, 511, 530, 637, 766};
  for (int32_t size : {256, 257})
    for (int32_t x : xs)
      for (uint8_t intensity : {uint8_t{1}, uint8_t{130}, uint8_t{255}})
        for (int add = 0; add < 2; ++add) {
          // Row 20 clips the sprite at the top and row 250 clips it at the bottom.
          const int32_t y = x % 2 ? 20 : 250;
          GuardedCanvas fast(static_cast<uint8_t>(rng())), plain(fast.at(0, 0));
          (add ? DrawSpriteAdd : DrawSpriteSub)(x, y, size, intensity, map.data(), fast.data());
          PlainSprite(x, y, size, intensity, map.data(), plain.data(), add);
          ASSERT_TRUE(fast.GuardsIntact());
          ASSERT_EQ(fast.Pixels(), plain.Pixels()) << x << " size " << size << " add " << add;
        }
}

TEST(Sprite, ExtremeCoordinatesStayInside) {
  const Map map(256 * 256, 255);
  GuardedCanvas canvas;
  // Subtracting or adding half of INT32_MAX takes many of these squares past the int32 range. Only
  // the guards are checked here, not the pixels.
  for (int32_t c : {INT32_MIN, INT32_MIN / 2, -1000, 1000, INT32_MAX / 2, INT32_MAX})
    for (int32_t size : {2, 1000, INT32_MAX})
      DrawSpriteAdd(c, c == 1000 ? -1000 : c, size, 255, map.data(), canvas.data());
  EXPECT_TRUE(canvas.GuardsIntact());
}

TEST(MeshSprites, OnePerVertexSizedByDepthSkippingBehind) {
  MeshFixture f(4, {{0, 1, 2}});
  const float depths[] = {-1.0f, 0.0f, 300.0f, 30.0f};
  for (int i = 0; i < 4; ++i) {
    f.cameraVertices[i].z = depths[i];
    // Points 120 pixels apart keep sprites of at most 40 pixels from overlapping, so the order of
    // drawing cannot matter.
    f.screenPoints[i] = {100 + 120 * i, 140};
  }
  f.mesh.spriteBase = 40;
  f.mesh.spriteDivisor = 25;
  // round(40 - 0/25) = 40, round(40 - 12) = 28, round(40 - 1.2) = 39.
  const Map map(256 * 256, 90);
  GuardedCanvas drawn(100), expected(100);
  DrawMeshSpritesAdd(f.mesh, 200, map.data(), drawn.data());
  DrawSpriteAdd(220, 140, 40, 200, map.data(), expected.data());
  DrawSpriteAdd(340, 140, 28, 200, map.data(), expected.data());
  DrawSpriteAdd(460, 140, 39, 200, map.data(), expected.data());
  EXPECT_EQ(drawn.Pixels(), expected.Pixels());

  // Each texel amounts to 90 * 200 >> 8 = 70, which takes 100 to 170 without saturating, so
  // subtracting the same sprites restores the background exactly.
  DrawMeshSpritesSub(f.mesh, 200, map.data(), drawn.data());
  EXPECT_EQ(drawn.Pixels(), std::vector<uint8_t>(kCanvasBytes, 100));

  // A zero divisor must draw nothing at all, rather than sprites of some default size.
  f.mesh.spriteDivisor = 0;
  DrawMeshSpritesAdd(f.mesh, 200, map.data(), drawn.data());
  EXPECT_EQ(drawn.Pixels(), std::vector<uint8_t>(kCanvasBytes, 100));
}

}  // namespace
