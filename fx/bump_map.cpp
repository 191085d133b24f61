// The two bump-map variants: one pass over the inner pixels, integer only.
#include "fx/bump_map.h"

#include "display/frame.h"
#include "render/scene_assets.h"

namespace {

// Inverse: full slope, position halved, white outside the light table.
struct InverseLight {
  static int32_t U(int32_t dx, int32_t x, int32_t offsetA) { return dx + (x >> 1) - offsetA - 32; }
  static int32_t V(int32_t dy, int32_t y, int32_t offsetB) { return dy + (y >> 1) - offsetB + 64; }
  static uint8_t Outside() { return 255; }
  static uint8_t Lit(uint8_t texel) { return static_cast<uint8_t>(255 - texel); }
};

// Direct: slope halved (arithmetic shift, so -1 stays -1), position quartered, black outside.
struct DirectLight {
  static int32_t U(int32_t dx, int32_t x, int32_t offsetA) { return (dx >> 1) + (x >> 2) - offsetA + 64; }
  static int32_t V(int32_t dy, int32_t y, int32_t offsetB) { return (dy >> 1) + (y >> 2) - offsetB + 96; }
  static uint8_t Outside() { return 0; }
  static uint8_t Lit(uint8_t texel) { return texel; }
};

template <class Light>
void BumpMap(int32_t offsetA, int32_t offsetB, const uint8_t* height, uint8_t* target) {
  const uint8_t* light = Assets.maps[1];
  for (int32_t y = 1; y < kCanvasHeight - 1; ++y) {
    const uint8_t* row = height + y * kCanvasWidth;
    const uint8_t* above = row - kCanvasWidth;
    const uint8_t* below = row + kCanvasWidth;
    uint8_t* out = target + y * kCanvasWidth;
    for (int32_t x = 1; x < kCanvasWidth - 1; ++x) {
      const int32_t dx = static_cast<int32_t>(row[x - 1]) - row[x + 1];
      const int32_t dy = static_cast<int32_t>(above[x]) - below[x];
      const int32_t tu = Light::U(dx, x, offsetA);
      const int32_t tv = Light::V(dy, y, offsetB);
      out[x] = (static_cast<uint32_t>(tu) > 255 || static_cast<uint32_t>(tv) > 255)
                   ? Light::Outside()
                   : Light::Lit(light[tv * 256 + tu]);
    }
  }
}

}  // namespace

void BumpMapInverse(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                    uint8_t* target) {
  BumpMap<InverseLight>(offsetA, offsetB, heightField, target);
}

void BumpMapDirect(int32_t offsetA, int32_t offsetB, const uint8_t* heightField,
                   uint8_t* target) {
  BumpMap<DirectLight>(offsetA, offsetB, heightField, target);
}
