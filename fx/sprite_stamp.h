// Pre-scaled sprites for effects that draw one map at one size and intensity many times:
// the scaled, intensity-weighted amounts are built once, then each copy is a saturating
// add or subtract of plain rows. Every pixel equals what DrawSpriteAdd/DrawSpriteSub give.
#pragma once
#include <cstdint>

struct CoverageMask;

constexpr int kStampMaxEdge = 464;  // largest square edge: size 465 (or 464)

// A stamp over caller-owned storage of StampBytes(size, padded) bytes.
struct SpriteStamp {
  int32_t half;     // size / 2; 0 when the stamp draws nothing
  int32_t edge;     // 2 * half
  int32_t stride;   // bytes per row: edge, or edge rounded up to 16 with zero amounts after
  uint8_t* amount;  // (texel * intensity) >> 8, `edge` rows of `stride` bytes
};

// Bytes of storage a stamp of `size` needs; 0 for sizes that draw nothing. Padded rows let
// every row be drawn in whole 16-byte steps.
int32_t StampBytes(int32_t size, bool padded);
// Whether `size` is within the largest stamp; larger sprites must be drawn with
// DrawSpriteAdd/Sub instead.
bool StampFits(int32_t size);
// Builds the stamp for `map` at `size` and `intensity` into `storage` (at least
// StampBytes(size, padded) bytes, which must not exceed kStampMaxEdge squared).
void BuildSpriteStamp(SpriteStamp& stamp, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map, bool padded);

// Adds or subtracts the stamp centred at (x, y) into a 640 x 280 target, clipped.
void StampAdd(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
void StampSub(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target);
// StampSub leaving the pixels `outside` covers alone.
void StampSubOutside(const SpriteStamp& stamp, int32_t x, int32_t y, const CoverageMask& outside,
                     uint8_t* target);

// A stamp whose rows are built when first asked for: for large dots most rows are never
// needed once the image they cover has saturated.
struct LazyStamp {
  SpriteStamp stamp;
  const uint8_t* map;
  int32_t step_16_16;
  uint8_t weight[256];           // (texel * intensity) >> 8
  int32_t column[kStampMaxEdge];  // texel column of each stamp column
  uint8_t rowBuilt[kStampMaxEdge];
};
void PrepareLazyStamp(LazyStamp& lazy, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map, bool padded);
// Row `row` (0..edge-1) of the stamp, built if it was not yet.
const uint8_t* LazyStampRow(LazyStamp& lazy, int32_t row);

// Columns x0..x1 of one 640-byte target row plus or minus `amounts` (amounts[0] for column
// x0), skipping the 16-pixel chunks (column / 16) marked in `saturated`, whose pixels are
// all 255 (adding) or 0 (subtracting) and cannot change. Returns the chunks found
// saturated afterwards among those it processed whole.
uint64_t StampRowAddChunks(const uint8_t* amounts, int32_t x0, int32_t x1, uint64_t saturated,
                           uint8_t* targetRow);
uint64_t StampRowSubChunks(const uint8_t* amounts, int32_t x0, int32_t x1, uint64_t saturated,
                           uint8_t* targetRow);
