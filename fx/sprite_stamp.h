// Pre-scaled sprites for effects that draw one map at one size and intensity many times:
// the scaled, intensity-weighted amounts are built once, then each copy is a saturating
// add or subtract of plain rows. Every pixel equals what DrawSpriteAdd/DrawSpriteSub give.
#pragma once
#include <cstdint>

constexpr int kStampMaxEdge = 464;  // largest square edge: size 465 (or 464)

struct SpriteStamp {
  int32_t half;         // size / 2; 0 when the stamp draws nothing
  int32_t edge;         // 2 * half
  uint8_t amount[kStampMaxEdge * kStampMaxEdge];  // (texel * intensity) >> 8, rows of `edge`
};

// Builds the stamp for `map` at `size` and `intensity`; sizes above kStampMaxEdge + 1 are
// refused (half = 0) and must be drawn with DrawSpriteAdd/Sub instead.
void BuildSpriteStamp(SpriteStamp& stamp, int32_t size, uint8_t intensity, const uint8_t* map);
bool StampFits(int32_t size);

// Adds or subtracts the stamp centred at (x, y) into a 640 x 280 target, clipped.
void StampAdd(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
void StampSub(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
