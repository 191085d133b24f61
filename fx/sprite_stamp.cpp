// Pre-scaled sprite stamps: built with the sprite's own 16.16 texel stepping, drawn with
// 16-byte saturating adds and subtracts.
#include "fx/sprite_stamp.h"

#include <algorithm>
#include <cstring>

#include "display/frame.h"
#include "base/blend.h"
#include "render/coverage.h"
#include "base/wide_loops.h"

#if DEMO_WIDE_SSE2
#include <emmintrin.h>
#endif

namespace {

using AddOp = SaturatingAdd;
using SubOp = SaturatingSub;

template <class Op>
uint64_t BlendChunks(const uint8_t* amounts, int32_t x0, int32_t x1, uint64_t saturated,
                     uint8_t* row) {
  uint64_t found = 0;
  int32_t x = x0;
  const int32_t wholeFrom = (x0 + 15) & ~15;  // first column of the first whole chunk
  for (; x <= x1 && x < wholeFrom; ++x) row[x] = Op::Apply(row[x], amounts[x - x0]);
  for (; x + 15 <= x1; x += 16) {
    const uint64_t chunk = uint64_t{1} << (x >> 4);
    if (saturated & chunk) continue;
#if DEMO_WIDE_SSE2
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(amounts + (x - x0)));
    const __m128i out = Op::Wide(p, a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
    const __m128i full = _mm_set1_epi8(static_cast<char>(Op::kSaturated));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(out, full)) == 0xFFFF) found |= chunk;
#else
    bool all = true;
    for (int32_t n = x; n < x + 16; ++n) {
      row[n] = Op::Apply(row[n], amounts[n - x0]);
      all = all && row[n] == Op::kSaturated;
    }
    if (all) found |= chunk;
#endif
  }
  for (; x <= x1; ++x) row[x] = Op::Apply(row[x], amounts[x - x0]);
  return found;
}

template <class Op>
void BlendStampRow(const uint8_t* amounts, int32_t edge, int32_t stride, int32_t left,
                   uint8_t* targetRow) {
  const int32_t x0 = std::max(left, 0);
  const int32_t x1 = std::min(left + edge - 1, kCanvasWidth - 1);
  if (x0 > x1) return;
  int32_t count = x1 - x0 + 1;
  // The zero amounts after a padded row let the last 16-byte step run on past x1 (adding
  // or subtracting 0), as long as the square ends inside the row and the step stays in it.
  const int32_t rounded = (count + 15) & ~15;
  if (left + edge <= kCanvasWidth && x0 + rounded <= kCanvasWidth &&
      (x0 - left) + rounded <= stride) {
    count = rounded;
  }
  BlendRun<Op>(targetRow + x0, amounts + (x0 - left), count);
}

// 64-bit edge tests: a vertex just in front of the viewer projects to any int32 centre.
bool DrawsNothing(const SpriteStamp& s, int32_t x, int32_t y) {
  const int64_t x64 = x, y64 = y;
  return s.half == 0 || x64 - s.half >= kCanvasWidth || y64 - s.half >= kCanvasHeight ||
         x64 + s.half < 0 || y64 + s.half < 0;
}

// The square covers columns x - half .. x + half - 1 and rows y - half .. y + half - 1;
// stamp pixel (i, j) is the sprite's texel at offset (i, j) from its top-left corner, as
// the sprite's own stepping (start (clipped offset) x step, + step per pixel) gives it.
template <class Op>
void Stamp(const SpriteStamp& s, int32_t x, int32_t y, uint8_t* target) {
  if (DrawsNothing(s, x, y)) return;
  const int32_t left = x - s.half, top = y - s.half;
  const int32_t y0 = std::max(top, 0);
  const int32_t y1 = std::min(top + s.edge - 1, kCanvasHeight - 1);
  if (left >= 0 && left + s.stride <= kCanvasWidth) {
    // Whole stored rows fit across the target (any padding adds or subtracts 0): no
    // clipping per row.
    const uint8_t* amounts = s.amount + (y0 - top) * s.stride;
    uint8_t* out = target + y0 * kCanvasWidth + left;
    for (int32_t row = y0; row <= y1; ++row, amounts += s.stride, out += kCanvasWidth) {
      BlendRun<Op>(out, amounts, s.stride);
    }
    return;
  }
  for (int32_t row = y0; row <= y1; ++row) {
    BlendStampRow<Op>(s.amount + (row - top) * s.stride, s.edge, s.stride, left,
                      target + row * kCanvasWidth);
  }
}

void BuildRow(LazyStamp& lazy, int32_t row) {
  const int32_t edge = lazy.stamp.edge;
  const uint8_t* texels = lazy.map + (((row * lazy.step_16_16) >> 16) & 255) * 256;
  uint8_t* out = lazy.stamp.amount + row * lazy.stamp.stride;
  for (int32_t i = 0; i < edge; ++i) out[i] = lazy.weight[texels[lazy.column[i]]];
  std::memset(out + edge, 0, lazy.stamp.stride - edge);
  lazy.rowBuilt[row] = 1;
}

}  // namespace

bool StampFits(int32_t size) { return size / 2 * 2 <= kStampMaxEdge; }

namespace {
int32_t StampStride(int32_t edge, bool padded) { return padded ? (edge + 15) & ~15 : edge; }
}  // namespace

int32_t StampBytes(int32_t size, bool padded) {
  const int32_t edge = size < 2 ? 0 : size / 2 * 2;
  return edge * StampStride(edge, padded);
}

void PrepareLazyStamp(LazyStamp& lazy, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map, bool padded) {
  SpriteStamp& stamp = lazy.stamp;
  stamp.half = stamp.edge = stamp.stride = 0;
  stamp.amount = storage;
  if (size < 2 || intensity == 0 || !StampFits(size)) return;
  const int32_t half = size / 2;
  lazy.map = map;
  lazy.step_16_16 = (128 * 65536) / half;
  for (int t = 0; t < 256; ++t) lazy.weight[t] = static_cast<uint8_t>((t * intensity) >> 8);
  for (int32_t i = 0; i < 2 * half; ++i) lazy.column[i] = (i * lazy.step_16_16) >> 16;
  std::memset(lazy.rowBuilt, 0, sizeof lazy.rowBuilt);
  stamp.half = half;
  stamp.edge = 2 * half;
  stamp.stride = StampStride(stamp.edge, padded);
}

const uint8_t* LazyStampRow(LazyStamp& lazy, int32_t row) {
  if (!lazy.rowBuilt[row]) BuildRow(lazy, row);
  return lazy.stamp.amount + row * lazy.stamp.stride;
}

void BuildSpriteStamp(SpriteStamp& stamp, uint8_t* storage, int32_t size, uint8_t intensity,
                      const uint8_t* map, bool padded) {
  static LazyStamp builder;  // working tables only; the rows go to `storage`
  PrepareLazyStamp(builder, storage, size, intensity, map, padded);
  for (int32_t row = 0; row < builder.stamp.edge; ++row) BuildRow(builder, row);
  stamp = builder.stamp;
}

void StampAdd(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target) {
  Stamp<AddOp>(stamp, x, y, target);
}

void StampSub(const SpriteStamp& stamp, int32_t x, int32_t y, uint8_t* target) {
  Stamp<SubOp>(stamp, x, y, target);
}

void StampSubOutside(const SpriteStamp& s, int32_t x, int32_t y, const CoverageMask& outside,
                     uint8_t* target) {
  if (DrawsNothing(s, x, y)) return;
  const int32_t left = x - s.half, top = y - s.half;
  const int32_t y0 = std::max(top, 0), y1 = std::min(top + s.edge - 1, kCanvasHeight - 1);
  const int32_t x0 = std::max(left, 0), x1 = std::min(left + s.edge - 1, kCanvasWidth - 1);
  for (int32_t row = y0; row <= y1; ++row) {
    const uint8_t* amounts = s.amount + (row - top) * s.stride - left;
    uint8_t* out = target + row * kCanvasWidth;
    ForEachUncoveredRun(outside.rows[row], x0, x1, [&](int32_t a, int32_t b) {
      BlendRun<SubOp>(out + a, amounts + a, b - a + 1);
    });
  }
}

uint64_t StampRowAddChunks(const uint8_t* amounts, int32_t x0, int32_t x1, uint64_t saturated,
                           uint8_t* targetRow) {
  return BlendChunks<AddOp>(amounts, x0, x1, saturated, targetRow);
}

uint64_t StampRowSubChunks(const uint8_t* amounts, int32_t x0, int32_t x1, uint64_t saturated,
                           uint8_t* targetRow) {
  return BlendChunks<SubOp>(amounts, x0, x1, saturated, targetRow);
}
