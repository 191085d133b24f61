// Pre-scaled sprites for effects that draw one map at one size and intensity many times:
// the scaled, intensity-weighted amounts are built once, then each copy is a saturating
// add or subtract of plain rows. Every pixel equals what DrawSpriteAdd/DrawSpriteSub give.
#pragma once
#include <cstdint>

constexpr int kStampMaxEdge = 464;  // largest square edge: size 465 (or 464)

// A stamp over caller-owned storage of StampBytes(size) bytes.
struct SpriteStamp {
  int32_t half;     // size / 2; 0 when the stamp draws nothing
  int32_t edge;     // 2 * half
  uint8_t* amount;  // (texel * intensity) >> 8, `edge` rows of `edge` bytes
};

// Bytes of storage a stamp of `size` needs; 0 for sizes that draw nothing.
int32_t StampBytes(int32_t size);
// Whether `size` is within the largest stamp; larger sprites must be drawn with
// DrawSpriteAdd/Sub instead.
bool StampFits(int32_t size);
// Builds the stamp for `map` at `size` and `intensity` into `storage` (at least
// StampBytes(size) bytes, which must not exceed kStampMaxEdge squared).
void BuildSpriteStamp(SpriteStamp& stamp, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map);

// Adds or subtracts the stamp centred at (x, y) into a 640 x 280 target, clipped.
void StampAdd(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
void StampSub(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
