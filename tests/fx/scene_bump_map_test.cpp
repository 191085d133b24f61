// Bump maps: light centre and scale on flat ground, out-of-map values, the arithmetic
// halving of the slope, and the untouched outer frame.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "display/frame.h"
#include "fx/bump_map.h"
#include "fx/compositing.h"
#include "render/scene_assets.h"

namespace {

using BumpFn = void (*)(int32_t, int32_t, const uint8_t*, uint8_t*);

// Map 1 holding its own column (or row) number shows which texel each pixel read.
void FillLightWithCoordinate(bool row) {
  for (int v = 0; v < 256; ++v)
    for (int u = 0; u < 256; ++u) Assets.maps[1][v * 256 + u] = static_cast<uint8_t>(row ? v : u);
}

struct Field {
  std::vector<uint8_t> height = std::vector<uint8_t>(kCanvasBytes, 50);
  std::vector<uint8_t> out = std::vector<uint8_t>(kCanvasBytes, 77);
  uint8_t At(int x, int y) const { return out[y * kCanvasWidth + x]; }
};

struct LightCase {
  const char* name;
  BumpFn fn;
  bool inverse;
  int32_t offsetA, offsetB;
  int x, y;        // pixel
  bool row;        // map 1 holds row numbers instead of column numbers
  int expected;    // texel coordinate read there, or -1 for "outside the map"
};

TEST(SceneBumpMap, FlatFieldScalesAndShiftsTheLightTable) {
  const LightCase cases[] = {
      // Inverse: centre texel 127 at pixel 318 + 2A, two pixels per texel.
      {"inverse centre u", BumpMapInverse, true, 0, 0, 318, 126, false, 127},
      {"inverse centre u+1 px", BumpMapInverse, true, 0, 0, 319, 126, false, 127},
      {"inverse centre v", BumpMapInverse, true, 0, 0, 318, 126, true, 127},
      {"inverse shifted", BumpMapInverse, true, 10, -20, 338, 86, false, 127},
      {"inverse shifted v", BumpMapInverse, true, 10, -20, 338, 86, true, 127},
      {"inverse u = 256 is outside", BumpMapInverse, true, -32, 0, 512, 100, false, -1},
      {"inverse u = 255 inside", BumpMapInverse, true, -32, 0, 510, 100, false, 255},
      {"inverse u = -1 is outside", BumpMapInverse, true, 0, 0, 62, 100, false, -1},
      // Direct: centre at pixel 252 + 4A, four pixels per texel.
      {"direct centre u", BumpMapDirect, false, 0, 0, 252, 124, false, 127},
      {"direct centre u+3 px", BumpMapDirect, false, 0, 0, 255, 124, false, 127},
      {"direct centre v", BumpMapDirect, false, 0, 0, 252, 127, true, 127},
      {"direct shifted", BumpMapDirect, false, -5, 7, 232, 152, true, 127},
      {"direct v = -1 is outside", BumpMapDirect, false, 0, 97, 100, 1, true, -1},
      {"direct v = 0 inside", BumpMapDirect, false, 0, 96, 100, 1, true, 0},
  };
  for (const LightCase& c : cases) {
    SCOPED_TRACE(c.name);
    FillLightWithCoordinate(c.row);
    Field run;
    c.fn(c.offsetA, c.offsetB, run.height.data(), run.out.data());
    int expected = c.expected;
    if (c.inverse) expected = c.expected < 0 ? 255 : 255 - c.expected;
    else if (c.expected < 0) expected = 0;
    EXPECT_EQ(run.At(c.x, c.y), expected);
  }
}

TEST(SceneBumpMap, DirectHalvesTheSlopeTowardMinusInfinity) {
  FillLightWithCoordinate(false);
  struct Step {
    int rise;      // height right of column 100 minus height left of it
    int slopeU;    // what the halved slope adds to u at columns 99 and 100
  };
  const Step steps[] = {{+2, -1}, {-1, 0}, {+1, -1}, {-2, 1}, {+3, -2}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.rise);
    Field run;
    for (int y = 0; y < kCanvasHeight; ++y)
      for (int x = 100; x < kCanvasWidth; ++x) run.height[y * kCanvasWidth + x] = 50 + s.rise;
    BumpMapDirect(0, 0, run.height.data(), run.out.data());
    for (int x : {99, 100}) EXPECT_EQ(run.At(x, 50), (x >> 2) + 64 + s.slopeU) << x;
    EXPECT_EQ(run.At(101, 50), (101 >> 2) + 64);  // flat again
  }
}

TEST(SceneBumpMap, InverseUsesTheFullSlopeOfBothAxes) {
  FillLightWithCoordinate(true);
  Field run;
  run.height[101 * kCanvasWidth + 200] = 60;  // a bump under pixel (200, 100)'s lower neighbour
  BumpMapInverse(0, 0, run.height.data(), run.out.data());
  // dy = h(200, 99) - h(200, 101) = -10 shifts v by -10.
  EXPECT_EQ(run.At(200, 100), 255 - ((100 >> 1) + 64 - 10));
  EXPECT_EQ(run.At(200, 102), 255 - ((102 >> 1) + 64 + 10));
}

TEST(SceneBumpMap, OuterRowsAndColumnsKeepTheirValues) {
  FillLightWithCoordinate(false);
  for (BumpFn fn : {BumpMapInverse, BumpMapDirect}) {
    Field run;
    fn(0, 0, run.height.data(), run.out.data());
    for (int x = 0; x < kCanvasWidth; ++x) {
      EXPECT_EQ(run.At(x, 0), 77);
      EXPECT_EQ(run.At(x, kCanvasHeight - 1), 77);
    }
    for (int y = 0; y < kCanvasHeight; ++y) {
      EXPECT_EQ(run.At(0, y), 77);
      EXPECT_EQ(run.At(kCanvasWidth - 1, y), 77);
    }
    EXPECT_NE(run.At(1, 1), 77);
  }
}

// The plain per-pixel definition the optimised loops must equal.
void PlainBumpMap(bool inverse, int32_t offsetA, int32_t offsetB, const uint8_t* h,
                  uint8_t* out) {
  for (int y = 1; y < kCanvasHeight - 1; ++y) {
    for (int x = 1; x < kCanvasWidth - 1; ++x) {
      const int dx = h[y * 640 + x - 1] - h[y * 640 + x + 1];
      const int dy = h[(y - 1) * 640 + x] - h[(y + 1) * 640 + x];
      const int u = inverse ? dx + (x >> 1) - offsetA - 32 : (dx >> 1) + (x >> 2) - offsetA + 64;
      const int v = inverse ? dy + (y >> 1) - offsetB + 64 : (dy >> 1) + (y >> 2) - offsetB + 96;
      const bool outside = u < 0 || u > 255 || v < 0 || v > 255;
      const uint8_t texel = outside ? 0 : Assets.maps[1][v * 256 + u];
      out[y * 640 + x] = inverse ? (outside ? 255 : 255 - texel) : (outside ? 0 : texel);
    }
  }
}

TEST(SceneBumpMap, EqualsThePlainDefinitionOnRandomFields) {
  std::mt19937 rng(11);
  for (uint8_t& t : Assets.maps[1]) t = static_cast<uint8_t>(rng());
  const std::pair<int32_t, int32_t> offsets[] = {{0, 0},     {128, -300}, {-128, 464}, {37, -91},
                                                 {-500, 20}, {20000, 5},  {3, -70000}};
  Field field;
  for (uint8_t& h : field.height) h = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 4);
  for (auto [a, b] : offsets) {
    for (bool inverse : {true, false}) {
      SCOPED_TRACE(testing::Message() << a << "," << b << (inverse ? " inverse" : " direct"));
      std::vector<uint8_t> fast(kCanvasBytes, 77), plain(kCanvasBytes, 77);
      (inverse ? BumpMapInverse : BumpMapDirect)(a, b, field.height.data(), fast.data());
      PlainBumpMap(inverse, a, b, field.height.data(), plain.data());
      ASSERT_EQ(fast, plain);
    }
  }
}

// The one-pass cross-fade against its two passes, on random fields, buffers and weights,
// with offsets inside and outside the 16-bit lanes.
TEST(SceneBumpMap, DirectOverEqualsTheBumpMapThenTheCrossfade) {
  std::mt19937 rng(12);
  for (uint8_t& t : Assets.maps[1]) t = static_cast<uint8_t>(rng());
  Field field;
  for (uint8_t& h : field.height) h = static_cast<uint8_t>(rng() % 3 == 0 ? rng() : rng() % 4);
  std::vector<uint8_t> under(kCanvasBytes), start(kCanvasBytes);
  for (auto& v : under) v = static_cast<uint8_t>(rng());
  for (auto& v : start) v = static_cast<uint8_t>(rng());
  const struct { int32_t a, b, weight; } cases[] = {
      {0, 0, 128}, {-37, 91, -5}, {64, -32, 0}, {5, 9, 256}, {-60, 40, 300}, {20000, 5, 77}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << "," << c.b << " weight " << c.weight);
    std::vector<uint8_t> twoPasses = start, onePass = start;
    BumpMapDirect(c.a, c.b, field.height.data(), twoPasses.data());
    CrossfadeBuffers(c.weight, under.data(), twoPasses.data(), twoPasses.data());
    BumpMapDirectOver(c.a, c.b, field.height.data(), c.weight, under.data(), onePass.data());
    ASSERT_EQ(onePass, twoPasses);
  }
}

}  // namespace
